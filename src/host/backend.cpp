/*
 * Flattens a backend error into text for logging; an empty endpoint drops the prefix and its
 * colon.
 */
#include "host/backend.hpp"

namespace host {

std::string BackendError::Report() const {
    std::string report = ApiEndpoint.empty() ? ErrorMessage : ApiEndpoint + ": " + ErrorMessage;
    for (const auto& [field, messages] : ErrorDetails) {
        for (const std::string& message : messages) report += "\n" + field + ": " + message;
    }
    return report;
}

}  // namespace host
