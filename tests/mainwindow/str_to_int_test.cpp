#include "app/str_to_int.h"

#include <gtest/gtest.h>
#include <optional>

TEST(StrToInt, ConvertsOrNamesTheText) {
    const struct {
        std::u16string text;
        std::optional<int32_t> value;
    } cases[] = {
        {u"0", 0},
        {u"-12", -12},
        {u"+340", 340},
        {u"5000", 5000},
        {u"$10", 16},
        {u"0x1F", 31},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        {u"2147483648", std::nullopt},
        {u"abc", std::nullopt},
        {u"", std::nullopt},
        {u"12 ", std::nullopt},
        {u"1.5", std::nullopt},
        {u"-", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value);
        } else {
            try {
                StrToInt(c.text);
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& e) {
                const std::string text(c.text.begin(), c.text.end());
                EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
            }
        }
    }
}
