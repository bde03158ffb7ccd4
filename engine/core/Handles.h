// Checked handles for what the game reaches through scene data: object references, arrays and
// strings. A missing object is a null handle, and using it raises NullReferenceException at the
// point of use instead of undefined behaviour; an index past the end raises
// IndexOutOfRangeException.
#pragma once

#include "engine/core/Errors.h"
#include "engine/core/Text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine {

// A non-owning reference to an engine object (scene object, component or asset). The engine owns
// every object for the lifetime of the scene, so a non-null Ref never dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p) {}
    template <class U>
    Ref(const Ref<U>& other) : p_(other.get()) {}

    T* operator->() const { return &checked(); }
    T& operator*() const { return checked(); }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T& checked() const {
        if (!p_) throw NullReferenceException("Object reference not set to an instance of an object");
        return *p_;
    }
    T* p_ = nullptr;
};

// An array field as the scene stores it: null when the scene gives none, otherwise a fixed list.
template <class T>
class Array {
public:
    Array() = default;
    Array(std::nullptr_t) {}
    explicit Array(std::vector<T> items) : items_(std::move(items)), null_(false) {}

    bool isNull() const { return null_; }
    int Length() const { return static_cast<int>(nonNull().size()); }
    const T& operator[](int index) const { return nonNull()[checkedIndex(index)]; }
    T& operator[](int index) { return nonNullMut()[checkedIndex(index)]; }
    const std::vector<T>& items() const { return items_; }

private:
    const std::vector<T>& nonNull() const {
        if (null_) throw NullReferenceException("Object reference not set to an instance of an object (array)");
        return items_;
    }
    std::vector<T>& nonNullMut() {
        nonNull();
        return items_;
    }
    size_t checkedIndex(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= items_.size())
            throw IndexOutOfRangeException("Index " + std::to_string(index) +
                                           " was outside the bounds of the array of length " +
                                           std::to_string(items_.size()));
        return static_cast<size_t>(index);
    }
    std::vector<T> items_;
    bool null_ = true;
};

// A string value that may be null, with checked character access. The text is always valid
// UTF-8 (a malformed byte becomes U+FFFD) and is indexed by character, not by byte, so a name
// such as "S1é" gives '1' and 'é' at indices 1 and 2 and no piece of a character ever
// escapes into other text.
class String {
public:
    String() = default;
    String(std::nullptr_t) {}
    String(std::string_view text) : text_(validUtf8(text)), null_(false) { countCharacters(); }
    String(const std::string& text) : String(std::string_view(text)) {}
    String(const char* text) : String(std::string_view(text)) {}

    bool isNull() const { return null_; }
    int Length() const {
        str();
        return length_;
    }
    Char operator[](int index) const {
        const std::string& s = str();
        if (index < 0 || index >= length_)
            throw IndexOutOfRangeException("Index " + std::to_string(index) +
                                           " was outside the bounds of the string of length " +
                                           std::to_string(length_));
        if (ascii_) return {static_cast<unsigned char>(s[static_cast<size_t>(index)])};
        size_t at = 0;
        for (int i = 0; i < index; ++i) decodeUtf8(s, at);
        return {decodeUtf8(s, at)};
    }
    const std::string& str() const {
        if (null_) throw NullReferenceException("Object reference not set to an instance of an object (string)");
        return text_;
    }
    friend bool operator==(const String& a, const String& b) { return a.null_ == b.null_ && a.text_ == b.text_; }

private:
    void countCharacters() {
        length_ = 0;
        ascii_ = true;
        for (size_t at = 0; at < text_.size(); ++length_) {
            if (static_cast<unsigned char>(text_[at]) >= 0x80) ascii_ = false;
            decodeUtf8(text_, at);
        }
    }
    std::string text_;
    bool null_ = true;
    bool ascii_ = true;
    int length_ = 0;
};

}  // namespace engine
