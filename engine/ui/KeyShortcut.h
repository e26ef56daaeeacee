#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldBinder.h"

namespace eng {

class Scene;
class UIButton;

enum class ShortcutKey { Escape, Space, Enter, Tab };

}  // namespace eng

template <>
struct eng::EnumNames<eng::ShortcutKey> {
    static const std::vector<std::pair<const char*, int>>* get();
};

namespace eng {

// A key that clicks the button on this object, as a tap would (Escape on the settings button
// and on the panel's close button opens and closes the panel). Level data:
//   {"type": "KeyShortcut", "key": "Escape"}
// Only a button that is drawn and interactable answers; of several, the topmost wins, so the
// open panel's close button takes Escape before the settings button under it.
class KeyShortcut : public eng::Component {
public:
    ShortcutKey key = ShortcutKey::Escape;

    void Fields(eng::FieldBinder& b) override;
};

// The button a key press clicks now, or nullptr.
eng::UIButton* ButtonForKey(eng::Scene& scene, ShortcutKey key);

}  // namespace eng
