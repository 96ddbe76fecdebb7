/*
 * Stands in for real HTTP with answers supplied by the caller. Add logs a request in requests_ and
 * queues it in waiting_; Answer moves it to answered_, and Pump runs its callback. Standing rules
 * from Serve go through the same Answer path, both when a rule is set and when a request is added.
 */
#include "platform/headless/scripted_http.hpp"

#include <algorithm>
#include <utility>

namespace platform {

host::HttpResponse ScriptedHttp::Ok(std::string body, long status) {
    host::HttpResponse response;
    response.Status = status;
    response.Body = std::move(body);
    return response;
}

host::HttpResponse ScriptedHttp::NetworkFailure(std::string error, bool timedOut) {
    host::HttpResponse response;
    response.NetworkError = true;
    response.TimedOut = timedOut;
    response.Error = std::move(error);
    return response;
}

void ScriptedHttp::Get(const std::string& url, host::HttpCallback done) {
    Add("GET", url, {}, {}, std::move(done));
}

void ScriptedHttp::PostJson(const std::string& url, const host::HttpHeaders& headers, const std::string& body,
                            host::HttpCallback done) {
    Add("POST", url, headers, body, std::move(done));
}

void ScriptedHttp::Add(std::string method, const std::string& url, host::HttpHeaders headers,
                       std::string body, host::HttpCallback done) {
    // The id is also the request's index in requests_, which only grows.
    const std::size_t id = requests_.size();
    requests_.push_back({id, std::move(method), url, std::move(headers), std::move(body)});
    waiting_.push_back({id, url, std::move(done), {}});
    ApplyStanding();
}

bool ScriptedHttp::Answer(std::string_view url, host::HttpResponse response) {
    const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                                 [url](const Call& call) { return url.empty() || call.Url == url; });
    if (it == waiting_.end()) return false;
    Call call = std::move(*it);
    waiting_.erase(it);
    call.Response = std::move(response);
    answered_.push_back(std::move(call));
    return true;
}

void ScriptedHttp::Serve(std::string url, host::HttpResponse response) {
    // A replaced rule keeps its place in standing_. Calls already moved to answered_ keep the
    // older response.
    const auto same = std::find_if(standing_.begin(), standing_.end(),
                                   [&url](const Standing& rule) { return rule.Url == url; });
    if (same != standing_.end()) {
        same->Response = std::move(response);
    } else {
        standing_.push_back({std::move(url), std::move(response)});
    }
    ApplyStanding();
}

void ScriptedHttp::ApplyStanding() {
    // Rules are tried in the order first served: after Serve("", A) and Serve("/x", B), a request
    // to "/x" gets A. Each successful Answer shortens waiting_, so the inner loop ends.
    for (const Standing& rule : standing_) {
        while (Answer(rule.Url, rule.Response)) {
        }
    }
}

void ScriptedHttp::Pump() {
    if (answered_.empty()) return;
    // Callbacks may add requests that a standing rule answers at once. The swap sends those to the
    // emptied answered_, so this loop's vector does not change under it.
    std::vector<Call> delivering;
    delivering.swap(answered_);
    for (Call& call : delivering) {
        if (call.Done) call.Done(call.Response);
    }
}

}  // namespace platform
