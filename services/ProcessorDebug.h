// The game's debug log. Each line is "<local date and time> ::: <source> ::: <message>"
// and goes to the engine log, in development builds only: a release build returns
// before any text is formatted. The source is anything: a component ("Name (Type)"), a
// scene object (its name), a transform, a Ref to any of them, text, a number, or
// nothing (nullptr).
#pragma once

#include <concepts>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Dravik::Source {

namespace detail {
std::string LocalDateTime();
std::string SourceOf(const Component* c);
std::string SourceOf(const SceneObject* o);
std::string SourceOf(const Transform* t);

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

inline std::string SourceText(std::nullptr_t) { return {}; }
template <class S>
std::string SourceText(const S& source) {
    using T = std::remove_cvref_t<S>;
    if constexpr (IsRef<T>::value) {
        return SourceText(source.Get()); // a destroyed object reads as none
    } else if constexpr (std::is_pointer_v<T>) {
        using P = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_base_of_v<Component, P>) return SourceOf(static_cast<const Component*>(source));
        else if constexpr (std::is_same_v<P, SceneObject>) return SourceOf(static_cast<const SceneObject*>(source));
        else if constexpr (std::is_same_v<P, Transform>) return SourceOf(static_cast<const Transform*>(source));
        else if constexpr (std::is_same_v<P, char>) return source ? std::string(source) : std::string();
        else return source ? SourceText(*source) : std::string();
    } else if constexpr (std::is_base_of_v<Component, T>) {
        return SourceOf(static_cast<const Component*>(&source));
    } else if constexpr (std::is_same_v<T, SceneObject>) {
        return SourceOf(&source);
    } else if constexpr (std::is_same_v<T, Transform>) {
        return SourceOf(&source);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(source));
    } else {
        std::ostringstream os;
        os << source;
        return os.str();
    }
}
} // namespace detail

class ProcessorDebug {
public:
    template <class S>
    static void Log(const S& source, std::string_view message) {
        Write(LogLevel::Info, source, message);
    }
    template <class S>
    static void LogWarning(const S& source, std::string_view message) {
        Write(LogLevel::Warning, source, message);
    }
    template <class S>
    static void LogError(const S& source, std::string_view message) {
        Write(LogLevel::Error, source, message);
    }
    template <class S>
    static std::string FormatLog(const S& source, std::string_view message) {
        std::string line = detail::LocalDateTime();
        line += " ::: ";
        line += detail::SourceText(source);
        line += " ::: ";
        line += message;
        return line;
    }

private:
    template <class S>
    static void Write(LogLevel level, const S& source, std::string_view message) {
        if (!IsDebugBuild()) return;
        ::Dravik::Log::Write(level, FormatLog(source, message));
    }
};

} // namespace Dravik::Source
