// The module of online runs: libcurl HTTP and the backend's REST client over it (see
// app/online_services.hpp). Everything but its entry point is hidden.
#include "online_services.hpp"
#include "platform/common/curl_http.hpp"
#include "platform/common/rest_backend.hpp"

namespace {

class Online final : public app::OnlineServices {
public:
    explicit Online(const app::OnlineSettings& s)
        : backend_(http_, platform::RestBackendSettings{s.BackendUrl, s.TitleId, false, s.Log}) {}
    host::Http& Http() override { return http_; }
    host::Backend& Backend() override { return backend_; }

private:
    platform::CurlHttp http_;
    platform::RestBackend backend_;  // after the HTTP service it posts through, so destroyed before it
};

}  // namespace

extern "C" __attribute__((visibility("default"))) app::OnlineServices* game_create_online_services(
    const app::OnlineSettings& settings) {
    return new Online(settings);
}
