// The power field of the status bar: "AC" on mains power (or when nothing
// usable is reported), else the machine battery's charge such as "57%".
#pragma once

#include <string>

std::string read_power_status();
std::string power_status_text();
// The same, reading the power-supply tree under root.
std::string read_power_status_in(const std::string& root);
