/*
 * Turns active LayoutConstraints into Cassowary constraints in one shared solver and writes the
 * solved frames back to the items. Activating a constraint only queues it. syncStructure, run from
 * layoutIfNeeded, compiles queued constraints once both items share a tree. It also keeps a Record
 * of solver variables for every referenced item and its ancestors, and adds engine-held
 * constraints for translated frames, bounds origins and intrinsic sizes. Constant changes reach
 * the solver incrementally where possible, and priority changes recompile. layoutIfNeeded then
 * applies frames and content sizes to one tree, parents first.
 */
#include "platform/ui/layout/LayoutEngine.h"

#include "platform/ui/layout/CassowarySolver.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutItem.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quorbel::ui {

namespace cw = cassowary;

namespace {

// Priorities map to weights a few orders of magnitude apart, so a stronger priority wins over any realistic
// amount of weaker error while staying well inside double precision.
double strengthFor(LayoutPriority priority) {
    // Priority 1000 and above becomes the solver's required weight.
    if (priority >= LayoutPriorityRequired)
        return cw::strength::required;
    // Below required, each 125 points of priority is a factor of ten: 250 gives 100, 500 gives
    // 1e4, 750 gives 1e6, and 999 about 9.8e6, all below required.
    return std::pow(10.0, std::clamp(static_cast<double>(priority), 1.0, 999.0) / 125.0);
}

// Equal is handled after the switch, so any value outside the listed cases also maps to equal.
cw::Relation relationFor(LayoutRelation relation) {
    switch (relation) {
    case LayoutRelation::lessThanOrEqual:
        return cw::Relation::lessOrEqual;
    case LayoutRelation::greaterThanOrEqual:
        return cw::Relation::greaterOrEqual;
    case LayoutRelation::equal:
        break;
    }
    return cw::Relation::equal;
}

// Follows superitem links up to the root; a null item stays null, which notify relies on to skip a
// missing item.
LayoutItem* topItem(LayoutItem* item) {
    while (item && item->layoutSuperitem())
        item = item->layoutSuperitem();
    return item;
}

// True when ancestor is the item itself or any of its superitems.
bool isInside(LayoutItem* item, LayoutItem* ancestor) {
    for (LayoutItem* i = item; i; i = i->layoutSuperitem())
        if (i == ancestor)
            return true;
    return false;
}

// Counts the superitems above the item, so a root has depth 0; the item must not be null.
int depthOf(LayoutItem* item) {
    int depth = 0;
    for (LayoutItem* i = item->layoutSuperitem(); i; i = i->layoutSuperitem())
        ++depth;
    return depth;
}

// One engine-maintained constraint: remembers its form so a changed constant is an incremental update
// and a changed form a replacement.
struct Slot {
    cw::Constraint constraint;
    // A tag that stays equal only while the constraint's variables and shape are unchanged; a
    // different tag forces the constraint to be replaced.
    const void* form = nullptr;
    double strength = 0;
    // The constant as held in the solver's expression, so frame values appear here negated.
    double constant = 0;
};

} // namespace

struct LayoutEngine::State {
    // Coordinates are shared by a whole tree: a root's x and y are held at 0, and each child's
    // position is its superitem's content origin plus its offset.
    struct Record {
        cw::Variable x, y, w, h;
        cw::Variable contentX, contentY; // origin of the item's own coordinate space (bounds origin)
        std::optional<cw::Variable> contentWidth, contentHeight;
        // Number of compiled constraints that mention the item; an item with none and no
        // referenced descendant loses its record at the next sync.
        int references = 0;
        Slot fixX, fixY, fixW, fixH, originX, originY;
        Slot minW, maxW, minH, maxH;
        // The superitem seen at the last sync; frameOf measures the item's position against this
        // superitem's content origin.
        LayoutItem* parent = nullptr;
        // The last content size passed to applyLayoutContentSize, so an unchanged size is not
        // reported again.
        std::optional<Size> appliedContentSize;
    };
    struct Active {
        std::shared_ptr<LayoutConstraint> constraint;
        // The solver constraint built by compile; it means something only while compiled is true.
        cw::Constraint solved;
        bool compiled = false;
        bool broken = false; // held below required because it contradicted the required ones
    };

    cw::Solver solver;
    std::unordered_map<LayoutItem*, Record> records;
    std::map<LayoutConstraint*, Active> active;
    // addBreaking weakens whichever required constraint arrives last in a conflict, so this order
    // decides which one breaks. Entries whose constraint has been deactivated are discarded at the
    // next sync.
    std::vector<LayoutConstraint*> pending; // activation order

    // Creates an empty record on first use, so callers should only ask for items the engine is to
    // track.
    Record& record(LayoutItem* item) {
        auto [it, inserted] = records.try_emplace(item);
        return it->second;
    }

    // Created lazily, only when a content-side edge at a nonzero share is compiled; layoutIfNeeded
    // reports content sizes only for items that have one.
    cw::Variable& contentWidth(Record& r) {
        if (!r.contentWidth)
            r.contentWidth = cw::Variable("contentWidth");
        return *r.contentWidth;
    }
    cw::Variable& contentHeight(Record& r) {
        if (!r.contentHeight)
            r.contentHeight = cw::Variable("contentHeight");
        return *r.contentHeight;
    }

    // Where an edge or centre attribute lies along its axis: horizontal or not, and the share of the
    // length past the origin; nothing for width, height and non-attributes.
    static std::optional<std::pair<bool, double>> edgeShare(LayoutAttribute attribute) {
        // For example, right is x + 1*w and centerY is y + 0.5*h.
        switch (attribute) {
        case LayoutAttribute::left:
            return std::pair{true, 0.0};
        case LayoutAttribute::right:
            return std::pair{true, 1.0};
        case LayoutAttribute::centerX:
            return std::pair{true, 0.5};
        case LayoutAttribute::top:
            return std::pair{false, 0.0};
        case LayoutAttribute::bottom:
            return std::pair{false, 1.0};
        case LayoutAttribute::centerY:
            return std::pair{false, 0.5};
        default:
            return std::nullopt;
        }
    }

    // The attribute as an expression of solver variables. Edges of a content-area item seen from one of its
    // descendants are the edges of its content.
    cw::Expression attributeExpression(LayoutItem* item, LayoutAttribute attribute, bool contentSide) {
        Record& r = record(item);
        // Leading and trailing resolve by the direction of this item, not of the other item in the
        // constraint.
        bool rtl = item->layoutIsRightToLeft();
        if (attribute == LayoutAttribute::leading)
            attribute = rtl ? LayoutAttribute::right : LayoutAttribute::left;
        if (attribute == LayoutAttribute::trailing)
            attribute = rtl ? LayoutAttribute::left : LayoutAttribute::right;
        cw::Expression e;
        if (auto edge = edgeShare(attribute)) {
            auto [horizontal, share] = *edge;
            // On the content side, the edge is measured on the content area, from contentX or
            // contentY across contentWidth or contentHeight.
            if (contentSide) {
                e.add(horizontal ? r.contentX : r.contentY, 1);
                // A share of 0 adds no length term, so left and top edges never create a
                // content-size variable.
                if (share != 0)
                    e.add(horizontal ? contentWidth(r) : contentHeight(r), share);
            } else {
                e.add(horizontal ? r.x : r.y, 1);
                if (share != 0)
                    e.add(horizontal ? r.w : r.h, share);
            }
            return e;
        }
        // Width and height ignore contentSide and always use the frame size; any other attribute
        // gives an empty expression that contributes 0.
        switch (attribute) {
        case LayoutAttribute::width:
            return e.add(r.w, 1);
        case LayoutAttribute::height:
            return e.add(r.h, 1);
        default:
            return e;
        }
    }

    // Adds a constraint; a required one that contradicts the others is kept just below required instead,
    // and said so on standard error, so the rest of the layout still holds.
    cw::Constraint addBreaking(const cw::Expression& e, cw::Relation relation, double strength, bool& broken,
                               const std::string& what) {
        cw::Constraint c(e, relation, strength);
        // The flag is reset first, so a caller that reuses it sees false after a success.
        broken = false;
        if (solver.addConstraint(c) == cw::SolverResult::ok)
            return c;
        std::cerr << "Unable to simultaneously satisfy constraints; breaking " << what << std::endl;
        broken = true;
        // The fallback takes priority 999's weight and its result is not checked; it is returned
        // either way, so the caller can remove it later.
        cw::Constraint weaker(e, relation, strengthFor(LayoutPriorityRequired - 1));
        solver.addConstraint(weaker);
        return weaker;
    }

    bool compile(Active& a) {
        LayoutConstraint& c = *a.constraint;
        LayoutItem* first = c.firstItem();
        LayoutItem* second = c.secondItem();
        // A constraint whose first item was forgotten cannot be compiled and stays pending.
        if (!first)
            return false;
        if (second && topItem(first) != topItem(second))
            return false; // not in one tree yet: wait until they are
        // The second item's content side is used when it is an ancestor of the first and its edges
        // define its content size; firstContent is the mirror case, with the roles swapped.
        bool secondContent =
            second && second != first && second->layoutEdgesDefineContentSize() && isInside(first, second);
        bool firstContent =
            second && second != first && first->layoutEdgesDefineContentSize() && isInside(second, first);
        cw::Expression e = attributeExpression(first, c.firstAttribute(), firstContent);
        if (second)
            e.add(attributeExpression(second, c.secondAttribute(), secondContent), -c.multiplier());
        // The result is first - multiplier*second - constant <relation> 0; for a.left == b.right +
        // 8 this gives a.x - b.x - b.w - 8 = 0.
        e.constant -= c.constant();
        a.solved =
            addBreaking(e, relationFor(c.relation()), strengthFor(c.priority()), a.broken, c.description());
        a.compiled = true;
        // These references keep both records, and their ancestors' records, alive through
        // syncStructure.
        ++record(first).references;
        if (second)
            ++record(second).references;
        return true;
    }

    void uncompile(Active& a) {
        if (!a.compiled)
            return;
        solver.removeConstraint(a.solved);
        a.compiled = false;
        // Either item may already be forgotten (null) or may have lost its record, so both cases
        // are checked before decrementing.
        for (LayoutItem* item : {a.constraint->firstItem(), a.constraint->secondItem()}) {
            auto it = item ? records.find(item) : records.end();
            if (it != records.end())
                --it->second.references;
        }
    }

    // Keeps one engine-held constraint in step. If it is not wanted, it is removed. A changed form
    // or strength rebuilds it, and a changed constant alone goes through updateConstant. The given
    // constant replaces any constant the variables expression carried.
    void syncSlot(Slot& slot, bool wanted, const void* form, const cw::Expression& variables,
                  cw::Relation relation, double strength, double constant) {
        bool sameForm = !slot.constraint.isNull() && slot.form == form && slot.strength == strength;
        if (!wanted || !sameForm) {
            if (!slot.constraint.isNull())
                solver.removeConstraint(slot.constraint);
            slot = Slot{};
        }
        if (!wanted)
            return;
        if (slot.constraint.isNull()) {
            cw::Expression e = variables;
            e.constant = constant;
            bool broken = false;
            slot.constraint = addBreaking(e, relation, strength, broken, "an engine-held frame constraint");
            slot.form = form;
            slot.strength = strength;
            slot.constant = constant;
        } else if (slot.constant != constant) {
            // If the incremental update is refused, the slot is cleared and the recursive call
            // takes the add branch, which does not recurse again.
            if (solver.updateConstant(slot.constraint, constant) != cw::SolverResult::ok) {
                solver.removeConstraint(slot.constraint);
                slot = Slot{};
                syncSlot(slot, wanted, form, variables, relation, strength, constant);
                return;
            }
            slot.constant = constant;
        }
    }

    // Removes each engine-held constraint of the record from the solver; erasing the record is
    // left to the caller.
    void dropSlots(Record& r) {
        for (Slot* s :
             {&r.fixX, &r.fixY, &r.fixW, &r.fixH, &r.originX, &r.originY, &r.minW, &r.maxW, &r.minH, &r.maxH})
            if (!s->constraint.isNull()) {
                solver.removeConstraint(s->constraint);
                *s = Slot{};
            }
    }

    // Brings the engine-held constraints in line with the items as they are now: frames of items that
    // translate their autoresizing mask, intrinsic sizes, superitems and bounds origins.
    void syncStructure() {
        // Queued constraints are compiled first, so their reference counts decide which records
        // are needed below; entries that stay uncompiled remain queued.
        for (auto it = pending.begin(); it != pending.end();) {
            auto found = active.find(*it);
            if (found == active.end() || found->second.compiled || compile(found->second))
                it = pending.erase(it);
            else
                ++it;
        }
        std::unordered_set<LayoutItem*> needed;
        // An item is needed if it has references or is an ancestor of one that does; the upward
        // walk stops at an item already inserted, because its ancestors are then present too.
        for (auto& [item, r] : records)
            if (r.references > 0)
                for (LayoutItem* i = item; i && needed.insert(i).second; i = i->layoutSuperitem()) {
                }
        // Records of items no longer needed are dropped, together with their slots.
        for (auto it = records.begin(); it != records.end();) {
            if (!needed.count(it->first)) {
                dropSlots(it->second);
                it = records.erase(it);
            } else {
                ++it;
            }
        }
        // Distinct addresses used only as form tags.
        static const char rootForm = 0, fixedForm = 0, intrinsicForm = 0;
        using R = cw::Relation;
        for (LayoutItem* item : needed) {
            Record& r = record(item);
            LayoutItem* parent = item->layoutSuperitem();
            r.parent = parent;
            bool translates = item->translatesAutoresizingMaskIntoConstraints();
            Rect frame = item->layoutFrame();
            cw::Expression x(r.x), y(r.y);
            const void* form = &rootForm;
            if (parent) {
                Record& p = record(parent);
                x.add(p.contentX, -1);
                y.add(p.contentY, -1);
                form = p.contentX.identity(); // the variables, not the item: an address can be reused
            }
            // A root's origin is always pinned at 0. A child's origin is pinned only when it
            // translates its autoresizing mask, and then at its frame origin: frame x 20 gives x -
            // parent.contentX - 20 = 0.
            bool fixOrigin = !parent || translates;
            syncSlot(r.fixX, fixOrigin, form, x, R::equal, cw::strength::required,
                     parent ? -frame.origin.x : 0);
            syncSlot(r.fixY, fixOrigin, form, y, R::equal, cw::strength::required,
                     parent ? -frame.origin.y : 0);
            // Items that translate have their size fixed to the current frame size.
            syncSlot(r.fixW, translates, &fixedForm, cw::Expression(r.w), R::equal, cw::strength::required,
                     -frame.size.width);
            syncSlot(r.fixH, translates, &fixedForm, cw::Expression(r.h), R::equal, cw::strength::required,
                     -frame.size.height);

            Point boundsOrigin = item->layoutBoundsOrigin();
            // This gives contentX - x + boundsOrigin.x = 0, so a bounds origin of (0, 50) makes
            // contentY 50 less than y, and every child shifts by -50.
            syncSlot(r.originX, true, &fixedForm, cw::Expression(r.contentX).add(r.x, -1), R::equal,
                     cw::strength::required, boundsOrigin.x);
            syncSlot(r.originY, true, &fixedForm, cw::Expression(r.contentY).add(r.y, -1), R::equal,
                     cw::strength::required, boundsOrigin.y);

            // Items that translate get no intrinsic-size constraints; a width or height below zero
            // adds none on that axis.
            Size intrinsic =
                translates ? Size{noIntrinsicMetric, noIntrinsicMetric} : item->intrinsicContentSize();
            bool hasW = intrinsic.width >= 0, hasH = intrinsic.height >= 0;
            auto hug = [&](LayoutAxis a) { return strengthFor(item->contentHuggingPriority(a)); };
            auto resist = [&](LayoutAxis a) {
                return strengthFor(item->contentCompressionResistancePriority(a));
            };
            // The width is at least the intrinsic width at compression-resistance weight and at
            // most it at hugging weight: intrinsic 80 with resistance 750 gives w >= 80 at weight
            // 1e6. A priority change alters the strength and so rebuilds the slot.
            syncSlot(r.minW, hasW, &intrinsicForm, cw::Expression(r.w), R::greaterOrEqual,
                     resist(LayoutAxis::horizontal), -intrinsic.width);
            syncSlot(r.maxW, hasW, &intrinsicForm, cw::Expression(r.w), R::lessOrEqual,
                     hug(LayoutAxis::horizontal), -intrinsic.width);
            syncSlot(r.minH, hasH, &intrinsicForm, cw::Expression(r.h), R::greaterOrEqual,
                     resist(LayoutAxis::vertical), -intrinsic.height);
            syncSlot(r.maxH, hasH, &intrinsicForm, cw::Expression(r.h), R::lessOrEqual,
                     hug(LayoutAxis::vertical), -intrinsic.height);
        }
        // Writes the solution into the variables, so frameOf and layoutIfNeeded read current
        // values.
        solver.updateVariables();
    }

    std::optional<Rect> frameOf(LayoutItem* item) {
        auto it = records.find(item);
        if (it == records.end())
            return std::nullopt;
        Record& r = it->second;
        // A root keeps its own frame origin and takes only its size from the solver, because its
        // solver position is pinned at 0.
        if (!r.parent) {
            Rect current = item->layoutFrame();
            return Rect(current.origin.x, current.origin.y, r.w.value(), r.h.value());
        }
        auto p = records.find(r.parent);
        if (p == records.end())
            return std::nullopt;
        // A child's frame is relative to its superitem's content origin: y 120 under contentY 50
        // gives 70.
        return Rect(r.x.value() - p->second.contentX.value(), r.y.value() - p->second.contentY.value(),
                    r.w.value(), r.h.value());
    }

    void notify(LayoutConstraint* c) {
        // Each affected tree's root is told once, even when both items share it; a null item has
        // no root and is skipped.
        std::unordered_set<LayoutItem*> tops;
        for (LayoutItem* item : {c->firstItem(), c->secondItem()})
            if (LayoutItem* top = topItem(item); top && tops.insert(top).second)
                top->layoutEngineNeedsLayout();
    }
};

LayoutEngine::LayoutEngine() : state_(std::make_unique<State>()) {}
LayoutEngine::~LayoutEngine() = default;

LayoutEngine& LayoutEngine::shared() {
    // Never destroyed: items may outlive static destruction order.
    static LayoutEngine* engine = new LayoutEngine();
    return *engine;
}

// Every root shares one engine, and the argument is ignored.
LayoutEngine& LayoutEngine::forRoot(LayoutItem*) {
    return shared();
}

void LayoutEngine::activate(const std::shared_ptr<LayoutConstraint>& constraint) {
    LayoutConstraint* key = constraint.get();
    // A constraint that is already active is left as it is.
    auto [it, inserted] = state_->active.try_emplace(key);
    if (!inserted)
        return;
    it->second.constraint = constraint;
    // The constraint is marked active at once, but it is compiled only at the next syncStructure,
    // by which time its items may share a tree.
    constraint->active_ = true;
    state_->pending.push_back(key);
    state_->notify(key);
}

void LayoutEngine::deactivate(LayoutConstraint* constraint) {
    auto it = state_->active.find(constraint);
    if (it == state_->active.end())
        return;
    std::shared_ptr<LayoutConstraint> keep = it->second.constraint; // may be the last owner
    // An uncompiled constraint may still sit in pending; syncStructure discards it when it finds
    // no Active entry for it.
    state_->uncompile(it->second);
    state_->active.erase(it);
    constraint->active_ = false;
    state_->notify(constraint);
}

void LayoutEngine::constantChanged(LayoutConstraint* constraint) {
    auto it = state_->active.find(constraint);
    if (it == state_->active.end())
        return;
    State::Active& a = it->second;
    // An uncompiled constraint needs nothing here, because compile reads the constant when it
    // runs.
    if (a.compiled) {
        // The solver's constraint is "first - multiplier*second - constant <relation> 0".
        if (a.broken ||
            state_->solver.updateConstant(a.solved, -constraint->constant()) != cw::SolverResult::ok) {
            state_->uncompile(a);
            state_->compile(a);
        }
    }
    state_->notify(constraint);
}

void LayoutEngine::priorityChanged(LayoutConstraint* constraint) {
    auto it = state_->active.find(constraint);
    if (it == state_->active.end())
        return;
    // A solver constraint's strength is fixed when it is built, so a priority change always
    // recompiles it.
    if (it->second.compiled) {
        state_->uncompile(it->second);
        state_->compile(it->second);
    }
    state_->notify(constraint);
}

void LayoutEngine::itemDestroyed(LayoutItem* item) {
    // No virtual calls on item from here: its derived part is already gone.
    std::vector<LayoutConstraint*> mentioning = item->mentioningConstraints_;
    // Each constraint forgets the item before keep is released, so a constraint destroyed at the
    // end of its iteration does not unregister from this item; the item's list is then cleared in
    // one step.
    for (LayoutConstraint* c : mentioning) {
        auto it = state_->active.find(c);
        if (it != state_->active.end()) {
            std::shared_ptr<LayoutConstraint> keep = it->second.constraint;
            state_->uncompile(it->second);
            state_->active.erase(it);
            c->active_ = false;
            c->forgetItem(item);
        } else {
            c->forgetItem(item);
        }
    }
    item->mentioningConstraints_.clear();
    auto r = state_->records.find(item);
    if (r != state_->records.end()) {
        state_->dropSlots(r->second);
        state_->records.erase(r);
    }
    // Subitems lose their superitem link, so frameOf treats them as roots until the next sync sets
    // the link again.
    for (auto& [other, record] : state_->records)
        if (record.parent == item)
            record.parent = nullptr;
}

// Deactivates each active constraint with exactly one of its items in the subtree rooted at item
// (item included). They are collected first because deactivate erases from the map being walked.
void LayoutEngine::itemWillLeaveSuperitem(LayoutItem* item) {
    std::vector<LayoutConstraint*> crossing;
    for (auto& [c, a] : state_->active) {
        LayoutItem* first = c->firstItem();
        LayoutItem* second = c->secondItem();
        if (!first || !second)
            continue;
        if (isInside(first, item) != isInside(second, item))
            crossing.push_back(c);
    }
    for (LayoutConstraint* c : crossing)
        deactivate(c);
}

// Syncs and solves everything the engine holds, but applies results only to the tree containing
// item, parents before children: sorted by depth, ties broken by address.
void LayoutEngine::layoutIfNeeded(LayoutItem* item) {
    state_->syncStructure();
    LayoutItem* top = topItem(item);
    std::vector<std::pair<int, LayoutItem*>> order;
    for (auto& [i, r] : state_->records)
        if (topItem(i) == top)
            order.emplace_back(depthOf(i), i);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    });
    for (auto& [depth, i] : order) {
        auto found = state_->records.find(i);
        if (found == state_->records.end())
            continue; // destroyed by an earlier item's reaction to its frame
        State::Record& r = found->second;
        // Items that translate keep the frame they set themselves; the others receive the solved
        // frame only when it differs from their current one.
        if (!i->translatesAutoresizingMaskIntoConstraints()) {
            std::optional<Rect> frame = state_->frameOf(i);
            if (frame && !(*frame == i->layoutFrame()))
                i->applyLayoutFrame(*frame);
        }
        if (r.contentWidth || r.contentHeight) {
            // A dimension that has no content variable is reported as 0.
            Size content{r.contentWidth ? r.contentWidth->value() : 0,
                         r.contentHeight ? r.contentHeight->value() : 0};
            if (r.appliedContentSize != content) {
                r.appliedContentSize = content;
                i->applyLayoutContentSize(content);
            }
        }
    }
}

// Reads the last solution without syncing; returns nullopt for an untracked item or for one whose
// superitem has no record.
std::optional<Rect> LayoutEngine::solvedFrame(LayoutItem* item) {
    return state_->frameOf(item);
}

} // namespace quorbel::ui
