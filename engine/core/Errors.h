// The runtime errors that game code can raise. Each message call of a behaviour runs inside its
// own try block (see Runtime), so one of these ends that call only; the game goes on.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class RuntimeError : public std::runtime_error {
public:
    RuntimeError(const char* type, const std::string& message) : std::runtime_error(message), type_(type) {}
    // The error's type name as reported, e.g. "NullReferenceException".
    const char* type() const { return type_; }

private:
    const char* type_;
};

class NullReferenceException : public RuntimeError {
public:
    explicit NullReferenceException(const std::string& message) : RuntimeError("NullReferenceException", message) {}
};

class IndexOutOfRangeException : public RuntimeError {
public:
    explicit IndexOutOfRangeException(const std::string& message) : RuntimeError("IndexOutOfRangeException", message) {}
};

class FormatException : public RuntimeError {
public:
    explicit FormatException(const std::string& message) : RuntimeError("FormatException", message) {}
};

class OverflowException : public RuntimeError {
public:
    explicit OverflowException(const std::string& message) : RuntimeError("OverflowException", message) {}
};

}  // namespace engine
