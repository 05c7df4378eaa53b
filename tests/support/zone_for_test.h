#pragma once
// A test's own time zone: TZ set for as long as the object lives, then put
// back as it was. Local readings follow it once tzset has run.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class ZoneForTest {
public:
    explicit ZoneForTest(const std::string& zone) {
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
        }
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~ZoneForTest() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

private:
    std::optional<std::string> saved_;
};
