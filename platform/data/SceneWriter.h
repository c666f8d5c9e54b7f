// Writes scene objects back to the file layout SceneFile reads, in the one form a person
// edits: the same objects always give the same bytes, so two versions of a level differ
// exactly where the level did.
//
// The form: objects keep their order; an object's keys come as name, tag, layer, active,
// position, rotation, scale, template, components, children, each left out when it holds
// what a missing key gives; a component is its "type", "enabled" when off, then the
// fields in the order its type declares them, each left out when it equals the value of
// a new component (required ones always written). Numbers are the shortest text that
// reads back to the same float; rotations are Euler degrees in (-180, 180], rounded only
// when the rounding reads back to the very same rotation; colours are "#RRGGBB[AA]".
// An object made by a "template" key is written as that key; its copied objects and
// anything made while running (Transient) are not written. A copy of a prototype (a
// level built from its template, an item from the editor's palette) is written with the
// tag, layer and active flag of its Origin: what its file says, not what the game's
// components made of it when they were created (a hidden marker).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/SceneObject.h"

namespace Dravik {

struct SceneWriteResult {
    bool ok = false;
    std::string error;              // one line, when !ok
    nlohmann::ordered_json file;    // {"objects": [...]}
    explicit operator bool() const { return ok; }
};

struct SceneWriteOptions {
    // Objects for which it answers true are not written, nor their descendants (an object
    // of another file parked here for a while).
    std::function<bool(const SceneObject&)> leaveOut;
    // Components for which it answers true are written with the fields of the same
    // component of the object's Origin (when it has one): components whose fields other
    // components set up when the game creates them, and which nothing edits.
    std::function<bool(const Component&)> fieldsFromOrigin;
};

class SceneWriter {
public:
    // Fails, naming the objects, when a reference could not be read back to the object it
    // points at: it names an object whose path another object, earlier in the file, has too.
    static SceneWriteResult Write(const std::vector<const SceneObject*>& roots, const SceneWriteOptions& options = {});
    // The file's bytes: one space per level of indent, a newline at the end.
    static std::string Text(const nlohmann::ordered_json& file);
};

} // namespace Dravik
