// Test-only build of the app for the update check: the real App, bridge and
// page, the page built to ask a local HTTPS server for its version document,
// and that server's throwaway certificate trusted for one host:
//
//   LINTROVE_TEST_CERT_FILE=<PEM file> LINTROVE_TEST_CERT_HOST=<host> lintrove-update-test
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/app_entry.h"

namespace {

struct TrustedCertificate {
  std::string file;
  std::string host;
};

// Trusts the certificate in every web context as its first web process is
// about to start, before the page can make a request.
gboolean trustCertificate(GSignalInvocationHint*, guint, const GValue* parameters, gpointer data) {
  const auto* trusted = static_cast<const TrustedCertificate*>(data);
  auto* context = WEBKIT_WEB_CONTEXT(g_value_get_object(&parameters[0]));
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(trusted->file.c_str(), &error);
  if (certificate == nullptr) {
    std::cerr << "Could not read the certificate " << trusted->file << ": " << error->message
              << '\n';
    g_error_free(error);
    return TRUE;
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, trusted->host.c_str());
  g_object_unref(certificate);
  return TRUE;  // stays hooked
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int main() {
  static const TrustedCertificate trusted{environment("LINTROVE_TEST_CERT_FILE"),
                                          environment("LINTROVE_TEST_CERT_HOST")};
  if (!trusted.file.empty()) {
    // The class must exist before one of its signals can be looked up; it is kept.
    g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT);
    g_signal_add_emission_hook(
        g_signal_lookup("initialize-web-extensions", WEBKIT_TYPE_WEB_CONTEXT), 0, trustCertificate,
        const_cast<TrustedCertificate*>(&trusted), nullptr);
  }
  return lintrove::runApplication();
}
