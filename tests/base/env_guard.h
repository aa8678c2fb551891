// Sets (or removes) an environment variable for the scope of a test.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace brx::test {

// Copies the old value before changing the variable, since setenv may invalidate the pointer from
// getenv. The destructor restores that copy, or unsets a variable that did not exist before.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value removes the variable; an empty string sets it to empty.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    EnvVar(const char* name, const std::string& value) : EnvVar(name, value.c_str()) {}
    ~EnvVar() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    // A copy would restore the variable a second time.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace brx::test
