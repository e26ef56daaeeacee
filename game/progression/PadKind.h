#pragma once

#include "engine/core/Ref.h"
#include "game/progression/OpenArea.h"
#include "game/progression/detail/Reveal.h"

#include <functional>

namespace game {

// How the thing a pad opens comes into view when it is bought.
enum class Appearance {
    Rise,   // flattened, then grows to a Y scale of 1 (out-back)
    Pop,    // from nothing back to its own scale (out-bounce)
    Plain,  // simply switched on
};

// What else an opening does, besides showing the thing and switching `openObjects` on.
enum PadDoes : unsigned {
    kJustShows = 0,
    kTour = 1u << 0,              // the tutorial camera flies to the thing
    kRebuildWhenShown = 1u << 1,  // the walkable mesh is rebuilt once the thing has its size
    kCloseObjects = 1u << 2,      // the kind has a `closeObjects` list, switched off at once
    kChain = 1u << 3,             // the kind has a `nextUpgradeSeat`, switched on `chainDelay` later
};

// One kind of pad, as a level designer tells it apart: what it sells, the level's field for
// the thing it opens, how that thing appears and what else the opening does. All else (the
// lists, the restore at start, the level checks) is the same for every kind: see PadKind.
struct PadShape {
    PadSells sells;
    const char* thingField;  // the level's name of the field holding the thing bought
    const char* thingWhat;   // what that thing is, for the level error when it is unset
    Appearance appearance;
    unsigned does;            // PadDoes flags
    double chainDelay = 0;    // [Units: s, real] from the opening to the chain's next pad [Limit: >= 0]
};

// The part every pad kind shares. The opening goes, in order: the thing appears (with a
// rebuild when it has grown, if the kind says so), the tour flies to it, the chain's next pad
// is timed, the open objects come on and the close objects go off. A pad found open at start
// switches the thing, the next pad and the lists to their end state at once.
class PadKind : public OpenArea {
public:
    eng::Ref<eng::SceneObject> thing;            // what the pad opens, under the kind's field name; inactive until bought
    eng::Ref<eng::SceneObject> nextUpgradeSeat;  // the next pad of a chain, or unset (kinds with kChain)
    reveal::ObjectList openObjects;              // switched on by the opening
    reveal::ObjectList closeObjects;             // switched off by the opening (kinds with kCloseObjects)

    void Fields(eng::FieldBinder& b) final;
    void Validate(eng::LevelCheck& check) const final;

protected:
    explicit PadKind(const PadShape& shape) : shape_(shape) {}
    const PadShape& shape() const { return shape_; }

    void OnOpen() override;
    void OnOpenLoad() final;

    // The kind's own fields, bound after the thing and before the shared lists.
    virtual void OwnFields(eng::FieldBinder&) {}
    virtual void ValidateOwn(eng::LevelCheck&) const {}
    virtual Appearance AppearanceNow() const { return shape_.appearance; }
    // Runs just before the thing appears; what it returns runs once the thing has its size.
    virtual std::function<void()> BeforeShowing() { return {}; }
    // Runs once the thing has started to appear: the tour, the chain and the open objects.
    virtual void Present();

private:
    const PadShape& shape_;
};

// A pad kind made from its shape. A shape must say what the pad sells: the autopilot and the
// balance tool rank pads by it, and a kind that said nothing would be ranked last unseen.
template <const PadShape& Shape>
class PadKindOf : public PadKind {
    static_assert(Shape.sells != PadSells::Nothing, "a pad kind must say what it sells");
    static_assert(Shape.appearance != Appearance::Plain || !(Shape.does & kRebuildWhenShown),
                  "a plain appearance has no moment of having grown to rebuild at");

public:
    PadKindOf() : PadKind(Shape) {}
    PadSells Sells() const final { return Shape.sells; }
};

}  // namespace game
