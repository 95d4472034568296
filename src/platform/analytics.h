#pragma once
// The analytics SDK as the game sees it: events with ordered parameter maps.
//
// analytics.h: what a script may ask
//   services::analytics().ReportEvent(name, params)   one event; parameters keep their order
//   services::analytics().SendEventsImmediately()     flush what is queued
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// A parameter value: none, a 32-bit integer, a float, a string or a boolean.
using ParamValue = std::variant<std::monostate, int, float, std::string, bool>;
// Parameters in the order they were added.
using ParamMap = std::vector<std::pair<std::string, ParamValue>>;

// The value as text: decimal numbers in the invariant culture, "True"/"False", nothing for none.
std::string ParamText(const ParamValue& v);

class AnalyticsSdk {
  public:
    virtual ~AnalyticsSdk() = default;
    virtual void ReportEvent(const std::string& name, const ParamMap& parameters) = 0;
    virtual void SendEventsImmediately() = 0;
};

namespace services {
AnalyticsSdk& analytics();
}  // namespace services

}  // namespace platform
