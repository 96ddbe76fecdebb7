#pragma once

#include <string>
#include <vector>

#include "host/device.hpp"

namespace platform {

// Records what the game asks of the application instead of doing it.
class HeadlessApp final : public host::App {
public:
    void Quit() override { ++quitCalls_; }
    bool QuitRequested() const override { return quitCalls_ > 0; }
    void OpenUrl(const std::string& url) override { openedUrls_.push_back(url); }

    int QuitCalls() const { return quitCalls_; }
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

private:
    int quitCalls_ = 0;
    std::vector<std::string> openedUrls_;
};

}  // namespace platform
