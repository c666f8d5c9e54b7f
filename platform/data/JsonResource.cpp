#include "platform/data/JsonResource.h"

#include "platform/data/Resources.h"

namespace Dravik {

bool ReadJsonResource(const std::string& path, nlohmann::json& out, std::string& error) {
    std::string text;
    if (!Resources::ReadText(path, text, error)) {
        error = path + ": " + error;
        return false;
    }
    try {
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = path + ": not valid JSON: " + e.what();
        return false;
    }
    return true;
}

} // namespace Dravik
