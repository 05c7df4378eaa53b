#include "settings/ini_functions.h"

#include <gtest/gtest.h>
#include <iostream>
#include <string_view>

// "--print-settings-path" prints the path this program derives and exits: the
// tests run copies of themselves under other names to see the derivation.
int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--print-settings-path") {
        std::cout << SettingsFilePath().string();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
