#pragma once

#include <functional>
#include <string>

namespace host {

struct BackendError {
    int HttpCode = 0;
    std::string Error;  // the error-code name, e.g. "InvalidParams"
    int ErrorCode = 0;
    std::string ErrorMessage;
};

// The cloud backend's client API. Requests and answers are the JSON of the call's record; exactly one of
// the two handlers runs for every call, on the main loop, from Pump.
class Backend {
public:
    using Success = std::function<void(const std::string& dataJson)>;
    using Failure = std::function<void(const BackendError&)>;
    virtual ~Backend() = default;
    virtual void Call(const std::string& callName, const std::string& requestJson, Success ok,
                      Failure failed) = 0;
    virtual void Pump() = 0;
};

}  // namespace host
