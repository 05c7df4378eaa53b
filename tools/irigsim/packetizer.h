#pragma once
// How the device cuts its text into packets: each packet opened by a line feed
// and closed by a carriage return, and a packet that holds only "M" after every
// frame to mark the boundary.

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kBoundaryPacket = "M";

// The packet texts of one frame text. Each group of bits that ends with a marker
// goes out in two packets, the first four characters and the rest, so that the
// marker always travels with the bits before it ("01100101M" becomes "0110" and
// "0101M"). No packet consists of a lone "M" (unless the text is nothing else).
std::vector<std::string> CutIntoPackets(std::string_view frameText);

// The bytes on the line for one packet: LF, the text, CR.
std::string WirePacket(std::string_view packetText);
