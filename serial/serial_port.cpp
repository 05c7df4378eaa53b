#include "serial/serial_port.h"

EComPort::EComPort(int errorCode)
    : std::runtime_error("Unable to open com port (Error: " + std::to_string(errorCode) + ")"),
      errorCode_(errorCode) {}
