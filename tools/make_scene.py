#!/usr/bin/env python3
"""Writes data/scenes/game.json: the persistent objects of the game (the level manager
and the services, the ball, the camera rig, the interface with its six panels and the
joystick). Levels come and go under "Level Holder"; everything here lives for the whole
run. The output is an ordinary scene file (see docs/levels.md for the format).

Usage: tools/make_scene.py [DATA_DIR]
"""
import json
import os
import sys

FONT = "Fonts/DejaVuSans-Bold"
FONT_REGULAR = "Fonts/DejaVuSans"

# The palette of the screens.
INK = "#FFFFFF"
SHADE = "#0D1B2ACC"
ACCENT = "#FFB300"
ACCENT_DARK = "#E65100"
GOOD = "#43A047"
BAD = "#E53935"
PANEL = "#102A43E6"

# The running view shows the whole pitch across, walls included (the pitch is 12 wide and
# its walls stand 0.6 beyond the side lines), on any screen shape; the closer views keep
# the width they have on a 9:16 portrait screen, so a taller phone sees more length.
TOP_DOWN_HALF_WIDTH = 6.9
PORTRAIT = 9.0 / 16.0


TOP = (0.5, 1)
BOTTOM = (0.5, 0)


def rect(anchor_min=(0, 0), anchor_max=(1, 1), pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def image(color, shape="Plain", **extra):
    c = {"type": "Image", "color": color, "shape": shape}
    c.update(extra)
    return c


def text(value, size, color=INK, align="MiddleCenter", font=FONT, **extra):
    c = {"type": "Text", "text": value, "font": font, "fontSize": size, "color": color, "alignment": align}
    c.update(extra)
    return c


def label(name, value, size, pos, box, color=INK, key=None, anchor=(0.5, 0.5), font=FONT):
    comps = [rect(anchor, anchor, pos, box), text(value, size, color, font=font, wrap=True)]
    if key:
        comps.append({"type": "LocalizedText", "LocalizationKey": key})
    return {"name": name, "components": comps}


def button(name, caption, key, pos, color, size=(640, 180), anchor=(0.5, 0.5)):
    return {"name": name, "components": [
        rect(anchor, anchor, pos, size),
        image(color, "RoundedRect", cornerRadius=60),
        {"type": "Button"}],
        "children": [{"name": "Caption", "components": [rect(), text(caption, 72), {"type": "LocalizedText", "LocalizationKey": key}]}]}


def panel(name, children, hide_on_start=True, extra_components=None, sound=True, states="anims/panel.json",
          sound_delay=0):
    monopanel = {"type": "MonoPanel", "animator": "UI/%s" % name, "hideOnStart": hide_on_start,
                 "playShowHideAudio": sound}
    if sound_delay:
        monopanel["showAudioDelay"] = sound_delay
    comps = [rect(), {"type": "OpacityGroup"}, {"type": "StateAnimator", "states": states}, monopanel]
    comps += extra_components or []
    return {"name": name, "components": comps, "children": children}


def sound_switch(path):
    """The round icon button in the menu's top corner that turns every sound on or off: a
    note while sound is on, the note struck through while it is off."""
    note = lambda name, color: {"name": name, "components": [rect(), text("\u266a", 96, color)]}
    return {"name": "Sound Button", "components": [
        rect((1, 1), (1, 1), (-130, -130), (170, 170)),
        image(SHADE, "Circle"),
        {"type": "Button"},
        {"type": "MonoSoundSwitch", "button": path, "iconOn": path + "/Icon On", "iconOff": path + "/Icon Off"}],
        "children": [
            note("Icon On", INK),
            {"name": "Icon Off", "components": [rect()], "children": [
                note("Note", "#FFFFFF80"),
                {"name": "Stroke", "rotation": [0, 0, 45], "components": [
                    rect((0.5, 0.5), (0.5, 0.5), (0, 0), (130, 14)), image(BAD, "RoundedRect", cornerRadius=7,
                                                                          raycastTarget=False)]}]}]}


def particles(name, color, **fields):
    ps = {"type": "ParticleSystem", "startColor": color, "endColor": color[:7] + "00"}
    ps.update(fields)
    return {"name": name, "components": [ps]}


def scene():
    services = {"name": "Game", "components": [
        {"type": "ProcessorDeferredOperation"},
        {"type": "ProcessorSaveLoad"},
        {"type": "LocalizationSync", "dicLangFont": {"English": "DejaVuSans-Bold", "Russian": "DejaVuSans-Bold"}},
        {"type": "ProcessorSoundPool"},
        {"type": "Advertising"},
        {"type": "LayerDefault", "levelHolder": "Level Holder",
         "levels": [{"skybox": "skies/day.json", "levelTemplate": "levels/level_01.json"},
                    {"skybox": "skies/mint.json", "levelTemplate": "levels/level_02.json"},
                    {"skybox": "skies/dusk.json", "levelTemplate": "levels/level_03.json"},
                    {"skybox": "skies/day.json", "levelTemplate": "levels/level_04.json"},
                    {"skybox": "skies/mint.json", "levelTemplate": "levels/level_05.json"},
                    {"skybox": "skies/dawn.json", "levelTemplate": "levels/level_06.json"},
                    {"skybox": "skies/sunset.json", "levelTemplate": "levels/level_07.json"},
                    {"skybox": "skies/storm.json", "levelTemplate": "levels/level_08.json"},
                    {"skybox": "skies/night.json", "levelTemplate": "levels/level_09.json"},
                    {"skybox": "skies/ember.json", "levelTemplate": "levels/level_10.json"},
                    {"skybox": "skies/violet.json", "levelTemplate": "levels/level_11.json"},
                    {"skybox": "skies/ice.json", "levelTemplate": "levels/level_12.json"}] + [
                    {"skybox": sky, "levelTemplate": "levels/level_%02d.json" % (13 + i)} for i, sky in enumerate(
                        ["skies/sunset.json", "skies/dawn.json", "skies/storm.json", "skies/night.json",
                         "skies/ember.json", "skies/violet.json", "skies/mint.json", "skies/ice.json"])]},
    ]}
    holder = {"name": "Level Holder"}
    ball = {"name": "Ball", "position": [0, 0.3, 0.6], "layer": "Ball", "components": [
        {"type": "RigidBody", "mass": 0.45, "useGravity": False, "drag": 0.1, "angularDrag": 0.2},
        {"type": "SphereCollider", "radius": 0.22},
        {"type": "MonoBallController", "rigidbody": "Ball", "particlesOnEpicHit": "Ball/Epic Hit",
         "particlesOnCharged": "Ball/Charged", "particlesOnChargedTransit": "Ball/Charged Transit",
         "particlesOnHit": "Ball/Hit"}],
        "children": [
            {"name": "Ball Mesh", "scale": [0.5, 0.5, 0.5],
             # The carrier's body often stands between the camera and the ball: it shows
             # through as a silhouette so the player always sees where it is.
             "components": [{"type": "MeshRenderer", "mesh": "Sphere", "color": "#FAFAFA", "blobShadow": True,
                             "showThroughOccluders": True}]},
            particles("Epic Hit", "#FFF59DFF", playOnEnable=False, looping=True, emissionRate=60,
                      lifetime=[0.2, 0.45], startSpeed=[0.5, 2], startSize=[0.15, 0.35]),
            particles("Charged", "#FFD54FFF", playOnEnable=False, looping=True, emissionRate=40,
                      lifetime=[0.3, 0.6], startSpeed=[0.2, 1], startSize=[0.2, 0.4]),
            particles("Charged Transit", "#FFCA28FF", playOnEnable=False, looping=True, emissionRate=90,
                      lifetime=[0.25, 0.5], startSpeed=[0, 0.4], startSize=[0.25, 0.45], simulationSpace="World"),
            particles("Hit", "#FF7043FF", playOnEnable=False, looping=False, emissionRate=0,
                      bursts=[{"time": 0, "count": 40}], lifetime=[0.3, 0.8], startSpeed=[3, 7],
                      startSize=[0.15, 0.3]),
        ]}
    tracker = {"name": "Ball Tracker", "components": [{"type": "MonoBallTracker"}]}
    attach = {"name": "Ball Light", "components": [{"type": "MonoAttachToBall"}]}
    rig = {"name": "Camera Rig", "components": [
        {"type": "MonoCamera", "cam": "Camera Rig/Main Camera", "cameraBrain": "Camera Rig/Main Camera",
         "vcamTopDown": "Camera Rig/VCam Top Down", "vcamPointing": "Camera Rig/VCam Pointing",
         "vcamTransition": "Camera Rig/VCam Transit", "maxOffsetByX": 2.5, "multiplierOffsetByX": 0.4}],
        "children": [
            {"name": "Main Camera", "position": [0, 14, -10], "rotation": [50, 0, 0], "components": [
                {"type": "Camera", "projection": "Orthographic", "orthographicSize": 10.5, "nearClip": 0.3,
                 "farClip": 200},
                {"type": "CameraBlender"}]},
            {"name": "VCam Top Down", "rotation": [50, 0, 0], "components": [
                {"type": "VirtualCamera", "priority": 10, "body": "Follow",
                 "followBody": {"offset": [0, 14, -8], "damping": 0.15},
                 "lens": {"orthographicSize": 10.5, "minHalfWidth": TOP_DOWN_HALF_WIDTH}},
                {"type": "CameraOffset"}]},
            {"name": "VCam Pointing", "active": False, "components": [
                {"type": "VirtualCamera", "priority": 10, "body": "Follow",
                 "followBody": {"offset": [0, 9, -9], "damping": 0.1},
                 "lens": {"orthographicSize": 8, "minHalfWidth": 8 * PORTRAIT}}]},
            {"name": "VCam Transit", "active": False, "components": [
                {"type": "VirtualCamera", "priority": 10, "body": "Follow",
                 "followBody": {"offset": [0, 7, -8], "damping": 0.05},
                 "lens": {"orthographicSize": 7, "minHalfWidth": 7 * PORTRAIT}}]},
        ]}

    # The title hangs from the top and the start button stands on the bottom, so on a tall
    # phone the runner between them stays clear of both. A press anywhere below the
    # subtitle starts the level, and the same press steers: the press area spans the
    # screen from the bottom edge to the subtitle's foot (770 canvas units below the top).
    # Buttons drawn over it keep their presses; the start button starts on its press too.
    menu = panel("Main Menu", [
        {"name": "Shade", "components": [rect(), image("#0D1B2A66")]},
        {"name": "Press Area", "components": [rect((0, 0), (1, 1), (0, 0), (0, -770), pivot=(0.5, 0)),
                                              image("#00000000"), {"type": "EventTrigger"}]},
        label("Title", "Dravik", 190, (0, -540), (1000, 260), ACCENT, "game_title", anchor=TOP),
        label("Subtitle", "Pass. Bend. Score.", 64, (0, -710), (1000, 120), INK, "subtitle", font=FONT_REGULAR,
              anchor=TOP),
        # The level number sits on a plate of its own: on some screen shapes the pitch's
        # end wall lies behind it, and gold on grey does not read.
        {"name": "Level Plate", "components": [rect(BOTTOM, BOTTOM, (0, 610), (520, 120)),
                                               image(SHADE, "RoundedRect", cornerRadius=60, raycastTarget=False)]},
        label("Level", "Level 1", 72, (0, 610), (1000, 110), ACCENT, anchor=BOTTOM),
        button("Start Button", "Start", "start", (0, 430), GOOD, anchor=BOTTOM),
        label("Hint", "Hold and drag to run", 46, (0, 230), (1000, 130), "#FFFFFFCC", "hint_hold_drag",
              font=FONT_REGULAR, anchor=BOTTOM),
        sound_switch("UI/Main Menu/Sound Button"),
    ], hide_on_start=False,
        extra_components=[{"type": "MonoPanelStartMenu", "panel": "UI/Main Menu",
                           "buttonStart": "UI/Main Menu/Start Button", "pressArea": "UI/Main Menu/Press Area",
                           "textLevel": "UI/Main Menu/Level"}])
    # The score counter pulses ("ScoresAdd") and counts to every new score; the bar and the
    # ball-shaped slider handle show how far the ball has come towards the gates.
    progress = panel("Progress", [
        {"name": "Score Plate", "components": [rect((0.5, 1), (0.5, 1), (0, -130), (520, 140)),
                                               image(SHADE, "RoundedRect", cornerRadius=50)],
         "children": [{"name": "Score", "components": [rect(), text("0", 84, ACCENT),
                                                       {"type": "StateAnimator", "states": "anims/scores_add.json"}]}]},
        {"name": "Progress Bar", "components": [rect((0.5, 1), (0.5, 1), (0, -250), (760, 36)),
                                                image(SHADE, "RoundedRect", cornerRadius=18, raycastTarget=False)],
         "children": [{"name": "Fill", "components": [rect(), image(ACCENT, "RoundedRect", cornerRadius=18,
                                                                    fill="Horizontal", fillAmount=0,
                                                                    raycastTarget=False)]}]},
        {"name": "Progress Slider", "components": [rect((0.5, 1), (0.5, 1), (0, -250), (760, 36)),
                                                   {"type": "Slider", "interactable": False, "value": 0,
                                                    "handleRect": "UI/Progress/Progress Slider/Handle"}],
         "children": [{"name": "Handle", "components": [rect((0, 0), (0, 1), (0, 0), (56, 20)),
                                                        image("#FAFAFA", "Circle", raycastTarget=False)]}]},
    ], sound=False, extra_components=[
        {"type": "MonoPanelProgress", "panel": "UI/Progress",
         "animatorScoresCounter": "UI/Progress/Score Plate/Score", "progressBar": "UI/Progress/Progress Bar/Fill",
         "progressBarSlider": "UI/Progress/Progress Slider", "textScoresCounter": "UI/Progress/Score Plate/Score",
         "scoresAnimTime": 0.6}])
    # The failed screen waits in its "Panel In" clip until the bounce or the interception
    # has been seen, then comes in over a neutral shade (a tinted one muddies the pitch).
    # Its title and hint say what ended the run.
    failed = panel("Failed", [
        {"name": "Shade", "components": [rect(), image("#000000A0")]},
        label("Title", "Failed", 120, (0, 300), (1000, 220), INK, "failed"),
        label("Subtitle", "The ball was lost", 56, (0, 140), (1000, 110), "#FFCDD2", "failed_hint",
              font=FONT_REGULAR),
        button("Retry Button", "Retry", "retry", (0, -380), BAD),
    ], states="anims/panel_failed.json", sound_delay=0.65,
        extra_components=[{"type": "MonoPanelFailed", "panel": "UI/Failed", "buttonRestart": "UI/Failed/Retry Button",
                           "textReason": "UI/Failed/Title", "textHint": "UI/Failed/Subtitle"}])
    # The win view keeps the middle of the screen clear and undimmed: the ball in the net
    # and the confetti show between the title at the top and the button at the bottom.
    win = panel("Win", [
        {"name": "Plate", "components": [rect(TOP, TOP, (0, -300), (1000, 380)),
                                         image(SHADE, "RoundedRect", cornerRadius=60)]},
        label("Title", "Goal!", 170, (0, -250), (1000, 240), ACCENT, "goal", anchor=TOP),
        label("Subtitle", "Level complete", 64, (0, -410), (1000, 110), INK, "level_complete", font=FONT_REGULAR,
              anchor=TOP),
        button("Continue Button", "Continue", "continue", (0, 400), GOOD, anchor=BOTTOM),
    ], extra_components=[{"type": "MonoPanelWin", "panel": "UI/Win", "buttonCountinue": "UI/Win/Continue Button"}])
    # The hints of a level that carries a tutorial (see tools/make_levels.py): how to run,
    # then how to aim. A press anywhere hides them a second later.
    tutorial = panel("Tutorial", [
        {"name": "Touch Area", "components": [
            rect(), image("#00000000"),
            {"type": "EventTrigger", "entries": [{"eventType": "PointerDown", "target": "UI/Tutorial",
                                                  "message": "HandleButtonDown"}]}]},
        # The hints sit under the progress bar, clear of the players and the joystick.
        {"name": "Show Move", "components": [rect()], "children": [
            {"name": "Plate", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, 520), (1040, 300)),
                                             image(SHADE, "RoundedRect", cornerRadius=40, raycastTarget=False)]},
            {"name": "Track", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, 600), (14, 150)),
                                             image("#FFFFFF66", "RoundedRect", cornerRadius=7, raycastTarget=False)]},
            {"name": "Finger", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, 560), (80, 80)),
                                              image("#FFFFFFCC", "Ring", ringThickness=10, raycastTarget=False)]},
            label("Hint", "Hold and drag to run", 48, (0, 440), (1000, 130), INK, "hint_hold_drag")]},
        {"name": "Show Pointing", "components": [rect()], "children": [
            {"name": "Plate", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, 460), (1040, 340)),
                                             image(SHADE, "RoundedRect", cornerRadius=40, raycastTarget=False)]},
            {"name": "Track", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, 580), (260, 14)),
                                             image("#FFFFFF66", "RoundedRect", cornerRadius=7, raycastTarget=False)]},
            {"name": "Finger", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, 580), (80, 80)),
                                              image("#FFFFFFCC", "Ring", ringThickness=10, raycastTarget=False)]},
            label("Hint", "Move sideways to bend the pass", 44, (0, 470), (1000, 130), INK, "hint_bend"),
            label("Hint Release", "Release to pass", 52, (0, 330), (1000, 130), ACCENT, "hint_release"),
            # In the same place: shown instead of the release hint while no finger is down.
            {"name": "Hint Tap", "active": False,
             "components": label("", "Tap to pass", 52, (0, 330), (1000, 130), ACCENT, "hint_tap")["components"]}]},
    ], sound=False, extra_components=[
        {"type": "MonoPanelTutorial", "panel": "UI/Tutorial", "button": "UI/Tutorial/Touch Area",
         "viewShowMove": "UI/Tutorial/Show Move", "viewShowPointing": "UI/Tutorial/Show Pointing",
         "viewHintRelease": "UI/Tutorial/Show Pointing/Hint Release",
         "viewHintTap": "UI/Tutorial/Show Pointing/Hint Tap"}])
    loading = panel("Loading", [
        {"name": "Backdrop", "components": [rect(), image("#102A43")]},
        label("Caption", "Loading...", 70, (0, 80), (900, 120), INK, "loading"),
        {"name": "Bar", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, -60), (700, 40)),
                                       image("#FFFFFF33", "RoundedRect", cornerRadius=20)],
         "children": [{"name": "Fill", "components": [rect(), image(ACCENT, "RoundedRect", cornerRadius=20,
                                                                    fill="Horizontal", fillAmount=0)]}]},
    ], sound=False, extra_components=[{"type": "MonoLoadingScreen", "panel": "UI/Loading", "closeDelay": 0.4}])

    # Tagged so that layout helpers (RotationFitter) find the canvas that covers the screen.
    # The whole 1080 x 1920 layout fits on every screen: a tall phone gets more height, a
    # landscape window more width, and nothing laid out inside the reference is cut.
    ui = {"name": "UI", "tag": "Root Canvas", "components": [
        {"type": "Canvas", "sortingOrder": 0, "scaleMode": "FitReference"},
        rect(),
        {"type": "MonoUI", "panelJoystick": "Joystick UI/Joystick Panel", "panelProgress": "UI/Progress",
         "panelLevelFailed": "UI/Failed", "panelLevelWin": "UI/Win", "panelTutorial": "UI/Tutorial",
         "panelMainMenu": "UI/Main Menu"}],
        "children": [progress, tutorial, menu, failed, win, loading]}
    # Sized for the reference width: the base spans twice the joystick's reach
    # (0.12 of the screen width each way) and the knob moves one canvas unit per pixel
    # of finger travel, exact on a 1080-pixel-wide phone.
    joystick = {"name": "Joystick UI", "components": [
        {"type": "Canvas", "sortingOrder": 5}, rect()],
        "children": [{"name": "Joystick Panel", "components": [
            rect(), {"type": "OpacityGroup", "blocksPointer": False},
            {"type": "StateAnimator", "states": "anims/panel.json"},
            {"type": "MonoPanel", "animator": "Joystick UI/Joystick Panel"}],
            "children": [{"name": "Joystick", "components": [
                rect((0, 0), (0, 0), (0, 0), (0, 0)),
                {"type": "MonoJoystickController", "stick": "Joystick UI/Joystick Panel/Joystick/View/Stick",
                 "view": "Joystick UI/Joystick Panel/Joystick/View", "maxOffsetNormalizedByWidth": 0.12}],
                "children": [{"name": "View", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, 0), (0, 0))],
                              "children": [
                                  {"name": "Base", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, 0), (260, 260)),
                                                                  image("#FFFFFF55", "Ring", ringThickness=14,
                                                                        raycastTarget=False)]},
                                  {"name": "Stick", "components": [rect((0.5, 0.5), (0.5, 0.5), (0, 0), (110, 110)),
                                                                   image("#FFFFFFDD", "Circle",
                                                                         raycastTarget=False)]}]}]}]}]}
    return {"objects": [services, holder, ball, tracker, attach, rig, ui, joystick]}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    path = os.path.join(data, "scenes", "game.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")
    print("wrote " + path)


if __name__ == "__main__":
    main()
