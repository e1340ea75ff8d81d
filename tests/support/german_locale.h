// A German locale (decimal comma) for the life of the object, for tests of texts that must not
// follow the host's decimal separator; the "C" locale is put back afterwards.
#pragma once

#include <clocale>
#include <string>

namespace kvt_test {

class GermanLocale {
public:
    GermanLocale() {
        // Linux names first; the Windows C runtime knows the language by name.
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "German", "de-DE"}) {
            if (std::setlocale(LC_ALL, name) != nullptr && std::localeconv()->decimal_point == std::string(",")) {
                name_ = name;
                return;
            }
        }
        std::setlocale(LC_ALL, "C");
    }
    ~GermanLocale() { std::setlocale(LC_ALL, "C"); }
    GermanLocale(const GermanLocale &) = delete;
    GermanLocale &operator=(const GermanLocale &) = delete;

    // Empty when no German locale is available (scripts/setup generates de_DE.UTF-8 on Linux).
    const std::string &name() const { return name_; }

private:
    std::string name_;
};

}  // namespace kvt_test
