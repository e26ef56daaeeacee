#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <vector>

namespace eng {
class KeyValueStore;
}

namespace game {

class OpenArea;

// Brings a save from the builds before the park sold its rides on price pads into today's
// park. Those players already had the rides their park opened with; without this they would
// find them behind pads again, and the first-play tutorial would start over around a park
// they have been running for a while.
//
// A save counts as one of those when it holds a wallet or a pile amount but no key of any pad
// in the level (no price and no "_tutorial" mark): a save of today's park writes a pad key no
// later than its first coin, because nothing earns before the first pad is bought. Such a save
// gets, in one write, every pad of `paidPads` as paid and already shown, and the walk-through's
// carousel step as done. Piles and wallet are left exactly as saved.
//
// The write happens while the level is being created, before any first frame: pads and the
// walk-through read their keys no earlier than their first frame, so every one of them starts
// on the upgraded save. Later starts find pad keys and leave the save alone.
class OldSaveUpgrade : public eng::Component {
public:
    // The pads that stand for what the park had before pads existed, as level data so the
    // designer keeps the list with the park it describes.
    std::vector<eng::Ref<OpenArea>> paidPads;

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnCreate() override;

    // True for a save that earned money but has never met a pad of this scene.
    bool IsFromBeforePads(eng::KeyValueStore& store) const;
};

}  // namespace game
