// A headless scene with a root canvas on a 1080 x 1920 screen, frame stepping with the
// primary pointer, and helpers to add rectangles and images.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Input.h"
#include "platform/data/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UiSystem.h"

namespace Dravik::Testing {

struct UiWorld {
    Scene scene;
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;

    UiWorld() {
        Resources::SetRoot(std::getenv("DRAVIK_DATA") ? std::getenv("DRAVIK_DATA") : "data");
        Input::Reset();
        Input::SetScreenSize(1080, 1920);
        canvasObject = &scene.CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<Canvas>();
    }
    ~UiWorld() { Input::Reset(); }

    // An element centred at `centre` (canvas units from the canvas's lower-left) of `size`.
    RectTransform& Element(const std::string& name, Vec2 centre, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject& o = scene.CreateObject(name, &(parent ? *parent : *canvasObject).GetTransform());
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};
        if (parent) rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
        rt.anchoredPosition = centre;
        rt.sizeDelta = size;
        return rt;
    }
    Image& Box(const std::string& name, Vec2 centre, Vec2 size, Color color = Color::White(), SceneObject* parent = nullptr) {
        RectTransform& rt = Element(name, centre, size, parent);
        auto& img = rt.Object().AddComponent<Image>();
        img.color = color;
        return img;
    }
    void Frame(bool held, Vec2 position) {
        Input::BeginFrame(PointerFrame{held, position});
        scene.RunFrame(1.0f / 60);
    }
};

struct UiFixture : ::testing::Test, UiWorld {};

} // namespace Dravik::Testing
