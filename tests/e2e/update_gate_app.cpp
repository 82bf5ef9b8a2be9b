// Test-only build of the app for the update check: the real App, bridge and
// page, the page built to ask a local HTTPS server for its version document,
// and that server's throwaway certificate trusted for one host:
//
//   LINTROVE_TEST_CERT_FILE=<PEM file> LINTROVE_TEST_CERT_HOST=<host> lintrove-update-test
#include <cstdlib>
#include <iostream>

#include "app/app.h"
#include "app/app_bridge.h"
#include "app/app_window_options.h"
#include "platform/desktop_shell.h"

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int main() {
  static lintrove::App app;
  static const lintrove::BridgeTable bridge = lintrove::makeAppBridge(app);

  lintrove::ShellOptions options;
  options.window = lintrove::appWindowOptions();
  options.pageTree = "/lintrove/page";
  options.bridge = &bridge;
  options.startup = [](lintrove::WindowContext* context) { app.startup(context); };
  options.testCertificateFile = environment("LINTROVE_TEST_CERT_FILE");
  options.testCertificateHost = environment("LINTROVE_TEST_CERT_HOST");

  if (const auto error = lintrove::runDesktopShell(options)) {
    std::cerr << "Error: " << *error << std::endl;
    return 1;
  }
  return 0;
}
