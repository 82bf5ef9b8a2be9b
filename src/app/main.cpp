#include "app/app_entry.h"

int main(int argc, char** argv) {
  lintrove::AppHost host;
  host.argc = argc;
  host.argv = argv;
  host.singleInstance = true;
  return lintrove::runApplication(host);
}
