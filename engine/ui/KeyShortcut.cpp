/*
 * Finds the button a key press should click, among the visible elements of the screen canvases.
 * ButtonForKey only returns the button; clicking it is up to the caller.
 */
#include "engine/ui/KeyShortcut.h"

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIElement.h"

const std::vector<std::pair<const char*, int>>* eng::EnumNames<eng::ShortcutKey>::get() {
    using eng::ShortcutKey;
    // These strings are the spellings level data uses for the key field.
    static const std::vector<std::pair<const char*, int>> names = {
        {"Escape", static_cast<int>(ShortcutKey::Escape)},
        {"Space", static_cast<int>(ShortcutKey::Space)},
        {"Enter", static_cast<int>(ShortcutKey::Enter)},
        {"Tab", static_cast<int>(ShortcutKey::Tab)},
    };
    return &names;
}

namespace eng {

void KeyShortcut::Fields(eng::FieldBinder& b) { b.Field("key", key); }

eng::UIButton* ButtonForKey(eng::Scene& scene, ShortcutKey key) {
    // The same walk as the pointer's hit test, topmost first, so a key and a tap agree on which
    // of two stacked buttons is "on top".
    auto canvases = eng::ScreenCanvasesInDrawOrder(scene);
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        auto elements = (*c)->Elements();
        for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
            const eng::SceneObject& o = (*e)->object();
            bool bound = false;
            // One enabled shortcut with this key is enough; an object may carry several, each for
            // a different key.
            for (KeyShortcut* s : o.GetComponents<KeyShortcut>())
                if (s->isActiveAndEnabled() && s->key == key) bound = true;
            if (!bound) continue;
            // Same conditions as in ButtonAt. A bound button that fails them doesn't use up the
            // key: the walk continues to lower elements.
            for (eng::UIButton* b : o.GetComponents<eng::UIButton>())
                if (b->isActiveAndEnabled() && b->interactable && b->area() == *e) return b;
        }
    }
    return nullptr;
}

}  // namespace eng
