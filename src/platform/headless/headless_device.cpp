/*
 * Counts each sign-in request, then answers it at once or parks it in waiting_ until
 * AnswerAuthentication. Both paths end in Answer, which reads the result set at that moment, not
 * the one set when the request came in.
 */
#include "platform/headless/headless_device.hpp"

#include <utility>

namespace platform {

HeadlessDevice::HeadlessDevice() : info_{"headless-device", "Headless", "Linux"} {}

void HeadlessDevice::SetAuthenticationResult(bool succeeds, std::string userId) {
    succeeds_ = succeeds;
    userId_ = std::move(userId);
}

void HeadlessDevice::AnswerAuthentication() {
    std::vector<host::Handler<void(bool)>> answering;
    // Emptied before the loop, so a handler that calls Authenticate again while held joins the
    // next batch instead of growing the vector being walked.
    answering.swap(waiting_);
    for (const auto& done : answering) Answer(done);
}

void HeadlessDevice::Authenticate(host::Handler<void(bool)> done) {
    ++requests_;
    if (hold_) {
        waiting_.push_back(std::move(done));
    } else {
        Answer(done);
    }
}

void HeadlessDevice::Answer(const host::Handler<void(bool)>& done) {
    authenticated_ = succeeds_;
    if (done) done(succeeds_);
}

}  // namespace platform
