// Test-only host for the window shell: the real App and bridge behind a test
// page that runs one scenario and reports on standard output through one more
// bridge method, ProbeReport(name, json), printed as "PROBE <name> <json>".
//
//   lintrove-bridge-probe [--show] [--path ADDRESS_PATH]
//
// LINTROVE_PROBE_DELAYS='{"<first argument>": <ms>}' holds back calls whose
// first argument matches, so that calls can finish out of order.
// LINTROVE_PROBE_SYNTHETIC_SEARCH=1 makes Search answer as many made-up
// hits as its query says, for the bridge benchmark.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/app_entry.h"
#include "app/app_search_transport.h"

namespace {

using lintrove::BridgeOutcome;
using lintrove::BridgeTable;

long long epochMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Calls run side by side: each line is written whole, never interleaved.
void writeLine(const std::string& line) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  std::cout << line << std::endl;
}

void report(const std::string& line) { writeLine("probe: " + line); }

// As many hits as `countText` says, of which the page is sent the rows it draws.
lintrove::SearchAnswer syntheticAnswer(const std::string& countText) {
  lintrove::SearchAnswer answer;
  const long count = std::strtol(countText.c_str(), nullptr, 10);
  answer.count = static_cast<std::size_t>(std::max(count, 0L));
  lintrove::SearchResults& records = answer.records;
  const long kept = std::min<long>(count, lintrove::App::kRowsShown);
  records.reserve(kept);
  for (long index = 0; index < kept; ++index) {
    const std::string name = "report-" + std::to_string(index) + ".txt";
    const std::string dir = "/home/user/Documents/projects/area-" + std::to_string(index % 97);
    records.addCopy(
        {dir + "/" + name, name, dir,
         "a line of matching text with the query somewhere inside it " + std::to_string(index)});
  }
  return answer;
}

// The arguments as JSON for the report, nesting cut at a fixed depth: a page
// may send arguments nested far deeper than a recursive copy or dump survives.
void writeBounded(std::string& out, const nlohmann::json& value, int depthLeft) {
  if (!value.is_structured()) {
    out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  if (depthLeft == 0) {
    out += "\"...\"";
    return;
  }
  const bool object = value.is_object();
  out += object ? '{' : '[';
  bool first = true;
  for (auto item = value.begin(); item != value.end(); ++item) {
    if (!first) out += ',';
    first = false;
    if (object) out += nlohmann::json(item.key()).dump() + ":";
    writeBounded(out, item.value(), depthLeft - 1);
  }
  out += object ? '}' : ']';
}

std::string argumentsText(const BridgeTable::Arguments& arguments) {
  constexpr int kReportedDepth = 32;
  std::string out = "[";
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (index > 0) out += ',';
    writeBounded(out, arguments[index], kReportedDepth);
  }
  return out + "]";
}

// A call as its method sees it, passed through, that counts the bytes of the
// pieces sent ahead of the answer.
class CountedCall final : public lintrove::BridgeCall {
 public:
  explicit CountedCall(lintrove::BridgeCall& call) : call_(call) {}
  std::stop_token stopToken() const override { return call_.stopToken(); }
  void sendPiece(std::string json, lintrove::PageForm form) override {
    pieceBytes += json.size();
    call_.sendPiece(std::move(json), form);
  }
  std::size_t pieceBytes = 0;

 private:
  lintrove::BridgeCall& call_;
};

// The same methods, each call reported and, when asked, held back first. A
// search's report says how many bytes of JSON it sent the page.
BridgeTable instrumented(const BridgeTable& real, const nlohmann::json& delays, bool synthetic) {
  BridgeTable table;
  for (const auto& [name, method] : real.methods()) {
    auto invoke = method.invoke;
    const bool benchSearch = synthetic && name == "Search";
    table.addRaw(name,
                 {method.qualifiedName, method.parameterCount,
                  [name, invoke, delays, benchSearch](const BridgeTable::Arguments& args,
                                                      lintrove::BridgeCall& call) {
                    report("call " + name + " " + argumentsText(args));
                    if (!args.empty() && args[0].is_string() &&
                        delays.contains(args[0].get<std::string>())) {
                      std::this_thread::sleep_for(
                          std::chrono::milliseconds(delays[args[0].get<std::string>()].get<int>()));
                    }
                    if (benchSearch) {
                      BridgeOutcome outcome = lintrove::searchOutcome(
                          syntheticAnswer(lintrove::decodeTextArgument(args[0])));
                      report("answered " + name + " at " + std::to_string(epochMilliseconds()));
                      return outcome;
                    }
                    if (name != "Search" && name != "SearchNames") return invoke(args, call);
                    CountedCall counted(call);
                    BridgeOutcome outcome = invoke(args, counted);
                    report("sent " + name + " " + std::to_string(outcome.json.size()) +
                           " bytes, pieces " + std::to_string(counted.pieceBytes) + " bytes");
                    return outcome;
                  },
                  method.maxRunning});
  }
  // The page's reports; the web process's own console output would be buffered.
  table.add("ProbeReport", "Probe.Report",
            std::function{[](const std::string& name, const std::string& json) {
              writeLine("PROBE " + name + ' ' + json);
            }});
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  bool show = false;
  lintrove::AppHost host;
  for (int index = 1; index < argc; ++index) {
    const std::string arg = argv[index];
    if (arg == "--show") {
      show = true;
    } else if (arg == "--path" && index + 1 < argc) {
      host.startPath = argv[++index];
    } else {
      std::cerr << "unknown argument " << arg << '\n';
      return 2;
    }
  }
  const char* delaysText = std::getenv("LINTROVE_PROBE_DELAYS");
  const nlohmann::json delays =
      delaysText != nullptr ? nlohmann::json::parse(delaysText) : nlohmann::json::object();
  const char* syntheticText = std::getenv("LINTROVE_PROBE_SYNTHETIC_SEARCH");
  const bool synthetic = syntheticText != nullptr && std::string(syntheticText) == "1";

  host.bridge = [delays, synthetic](BridgeTable table) {
    return instrumented(table, delays, synthetic);
  };
  host.afterStartup = [show](lintrove::WindowContext* context) {
    if (show) {
      context->keepOnTop(true);
      context->show();
    }
    report("startup done");
  };
  const int status = lintrove::runApplication(host);
  if (status == 0) report("exited");
  return status;
}
