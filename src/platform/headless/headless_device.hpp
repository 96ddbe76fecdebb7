#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/device.hpp"

namespace platform {

// A device whose identity and game-services sign-in a test decides. Sign-in fails unless told otherwise.
class HeadlessDevice final : public host::Device {
public:
    HeadlessDevice();

    void SetInfo(host::DeviceInfo info) { info_ = std::move(info); }
    // What the following sign-ins answer; a success signs in as `userId`.
    void SetAuthenticationResult(bool succeeds, std::string userId = "headless-player");
    // While held, Authenticate waits for AnswerAuthentication instead of answering at once.
    void HoldAuthentication(bool hold) { hold_ = hold; }
    // Answers every waiting sign-in with the current result.
    void AnswerAuthentication();
    std::size_t WaitingAuthentications() const { return waiting_.size(); }
    int AuthenticationRequests() const { return requests_; }

    host::DeviceInfo Info() const override { return info_; }
    void Authenticate(host::Handler<void(bool)> done) override;
    bool IsAuthenticated() const override { return authenticated_; }
    std::string GameServicesUserId() const override { return authenticated_ ? userId_ : std::string(); }

private:
    void Answer(const host::Handler<void(bool)>& done);

    host::DeviceInfo info_;
    bool succeeds_ = false;
    std::string userId_ = "headless-player";
    bool authenticated_ = false;
    bool hold_ = false;
    int requests_ = 0;
    std::vector<host::Handler<void(bool)>> waiting_;
};

}  // namespace platform
