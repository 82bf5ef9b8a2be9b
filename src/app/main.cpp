#include "app/app_entry.h"

int main() { return lintrove::runApplication(); }
