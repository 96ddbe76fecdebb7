#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/handler.hpp"
#include "host/main_loop_service.hpp"

namespace host {

struct HttpResponse {
    bool NetworkError = false;  // no HTTP answer at all (refused, timed out, TLS failure, too large...)
    bool TimedOut = false;      // the network error was a connect or overall timeout
    std::string Error;          // text of the network error
    long Status = 0;
    std::string Body;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
// The game passes engine::AnswerTo(...), so an answer for a behaviour destroyed meanwhile is dropped.
using HttpCallback = Handler<void(const HttpResponse&)>;

// Transfers run off the main loop; every callback is run on the main loop from Pump.
class Http : public virtual MainLoopService {
public:
    virtual void Get(const std::string& url, HttpCallback done) = 0;
    virtual void PostJson(const std::string& url, const HttpHeaders& headers, const std::string& body,
                          HttpCallback done) = 0;
};

}  // namespace host
