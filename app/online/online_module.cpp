// The module of online runs: libcurl HTTP and the backend's REST client over it (see
// runner/online_services.hpp). Everything but its entry point is hidden.
#include "platform/common/curl_http.hpp"
#include "platform/common/rest_backend.hpp"
#include "runner/online_services.hpp"

namespace {

class Online final : public runner::OnlineServices {
public:
    explicit Online(const runner::OnlineSettings& s)
        : backend_(http_, platform::RestBackendSettings{s.BackendUrl, s.TitleId, false, s.Log}) {}
    host::Http& Http() override { return http_; }
    host::Backend& Backend() override { return backend_; }

private:
    platform::CurlHttp http_;
    platform::RestBackend backend_;  // after the HTTP service it posts through, so destroyed before it
};

}  // namespace

extern "C" __attribute__((visibility("default"))) runner::OnlineServices* game_create_online_services(
    const runner::OnlineSettings& settings) {
    return new Online(settings);
}
