/*
 * Implements a scrolling collection of reusable cells fed by a data source and placed by a
 * replaceable layout object. Item counts are cached and read again after a reload or during a
 * batch update. Each layout pass asks the layout for the attributes inside the bounds, recycles
 * cells that left into per-identifier queues and fetches new ones from the data source. Batch
 * updates collect inserts, deletes, reloads and moves, check the new counts against them, re-key
 * visible cells and selection to their new index paths and animate the relayout. While an item is
 * moved by hand, displayedIndex and modelIndex translate between data-source order and the order
 * on screen.
 */
#include "platform/ui/collection/CollectionView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/ui/GestureRecognizer.h"

namespace quorbel::ui {

namespace {

// Prints the message to stderr and aborts. It is reached on inconsistent input such as an
// unregistered identifier, a nil cell or counts that do not add up.
[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string describe(IndexPath p) {
    return "(item " + std::to_string(p.item) + ", section " + std::to_string(p.section) + ")";
}

double distanceSquared(Point a, Point b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout) : ScrollView(frame) {
    setCollectionViewLayout(std::move(layout));
    setBackgroundColor(Color::white());
    // The tap does not cancel touches, so cells still receive theirs while a tap selects. The long
    // press stays disabled until a layout pass sees drag interaction enabled with a live drag
    // delegate.
    tap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { handleTap(); });
    tap_->setCancelsTouchesInView(false);
    addOwnRecognizer(tap_);
    dragPress_ =
        std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer&) { handleDragPress(); });
    dragPress_->setEnabled(false);
    addOwnRecognizer(dragPress_);
}

// Clears the layout's back pointer so a layout that outlives this view no longer points at it.
CollectionView::~CollectionView() {
    if (layout_)
        layout_->collectionView_ = nullptr;
}

// A null layout is ignored and the current one stays. The old layout is detached before the new
// one is attached and invalidated.
void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
    if (!layout)
        return;
    if (layout_)
        layout_->collectionView_ = nullptr;
    layout_ = std::move(layout);
    layout_->collectionView_ = this;
    layout_->invalidateLayout();
}

void CollectionView::setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    reloadData();
}

void CollectionView::setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) {
    ScrollView::setDelegate(delegate);
    // The cast is null when the delegate is only a scroll view delegate; the layout is invalidated
    // so it is prepared again with the new delegate in place.
    collectionDelegate_ = std::dynamic_pointer_cast<CollectionViewDelegate>(delegate);
    if (layout_)
        layout_->invalidateLayout();
}

void CollectionView::registerCell(CellFactory factory, const std::string& reuseIdentifier) {
    cellFactories_[reuseIdentifier] = std::move(factory);
}

void CollectionView::registerSupplementaryView(SupplementaryFactory factory, const std::string& kind,
                                               const std::string& reuseIdentifier) {
    supplementaryFactories_[{kind, reuseIdentifier}] = std::move(factory);
}

// Reuses the most recently recycled cell of that identifier, after prepareForReuse, before
// building a new one from the registered factory. The index path is not used. Aborts when no
// factory is registered or it makes nothing.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                        IndexPath) {
    auto& queue = cellQueue_[reuseIdentifier];
    if (!queue.empty()) {
        auto cell = queue.back();
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = cellFactories_.find(reuseIdentifier);
    if (it == cellFactories_.end() || !it->second)
        fatal("could not dequeue a cell with identifier \"" + reuseIdentifier +
              "\": register a cell for the identifier first");
    auto cell = it->second();
    if (!cell)
        fatal("the cell factory for \"" + reuseIdentifier + "\" made no cell");
    // Only new cells are stamped here; a queued cell keeps the identifier it was made with, which
    // recycle uses to pick its queue.
    cell->reuseIdentifier_ = reuseIdentifier;
    return cell;
}

std::shared_ptr<CollectionReusableView>
CollectionView::dequeueReusableSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                                 IndexPath) {
    auto key = std::pair{kind, reuseIdentifier};
    auto& queue = supplementaryQueue_[key];
    if (!queue.empty()) {
        auto view = queue.back();
        queue.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto it = supplementaryFactories_.find(key);
    if (it == supplementaryFactories_.end() || !it->second)
        fatal("could not dequeue a view of kind \"" + kind + "\" with identifier \"" + reuseIdentifier +
              "\": register a view for the kind and identifier first");
    auto view = it->second();
    if (!view)
        fatal("the view factory for \"" + reuseIdentifier + "\" made no view");
    view->reuseIdentifier_ = reuseIdentifier;
    return view;
}

// Counts are read from the data source once and kept until countsValid_ is cleared. Negative
// counts become zero, and with no data source there are no sections.
void CollectionView::ensureCounts() {
    if (countsValid_)
        return;
    counts_.clear();
    // Marked valid before the data source is asked, so a data source that reads counts from inside
    // numberOfSections sees an empty list instead of recursing.
    countsValid_ = true;
    auto ds = dataSource();
    if (!ds)
        return;
    int sections = std::max(0, ds->numberOfSections(*this));
    for (int s = 0; s < sections; ++s)
        counts_.push_back(std::max(0, ds->numberOfItems(*this, s)));
}

int CollectionView::numberOfSections() {
    ensureCounts();
    return static_cast<int>(counts_.size());
}

int CollectionView::numberOfItems(int section) {
    ensureCounts();
    if (section < 0 || section >= static_cast<int>(counts_.size()))
        return 0;
    return counts_[static_cast<std::size_t>(section)];
}

bool CollectionView::isValid(IndexPath p) {
    return p.section >= 0 && p.section < numberOfSections() && p.item >= 0 &&
           p.item < numberOfItems(p.section);
}

// The layout is prepared at most once per invalidation, through its needsPrepare_ flag, and only
// after the counts are read.
void CollectionView::prepareLayoutIfNeeded() {
    ensureCounts();
    if (layout_ && layout_->needsPrepare_) {
        layout_->needsPrepare_ = false;
        layout_->prepare();
    }
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (const auto& [ip, cell] : visible_)
        out.push_back(cell);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> out;
    for (const auto& [ip, cell] : visible_)
        out.push_back(ip);
    return out;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(IndexPath indexPath) const {
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPath(const CollectionViewCell& cell) const {
    for (const auto& [ip, c] : visible_) {
        if (c.get() == &cell)
            return ip;
    }
    return std::nullopt;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItem(IndexPath indexPath) {
    prepareLayoutIfNeeded();
    return layout_ ? layout_->layoutAttributesForItem(indexPath) : nullptr;
}

std::optional<IndexPath> CollectionView::indexPathForItem(Point point) {
    prepareLayoutIfNeeded();
    if (!layout_)
        return std::nullopt;
    // Asks for the elements in a one-point square around the point and keeps the first visible
    // cell whose frame holds it. During a movement, that displayed index is turned back into the
    // data source's index.
    for (const auto& a : layout_->layoutAttributesForElements({point.x - 0.5, point.y - 0.5, 1, 1})) {
        if (a->representedElementCategory == CollectionElementCategory::cell && !a->isHidden &&
            a->frame.contains(point))
            return modelIndex(a->indexPath);
    }
    return std::nullopt;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellFromDataSource(IndexPath indexPath) {
    auto ds = dataSource();
    auto cell = ds ? ds->cellForItem(*this, indexPath) : nullptr;
    if (!cell)
        fatal("the data source returned no cell for " + describe(indexPath));
    return cell;
}

// The delegate hears didEndDisplaying before the cell leaves the view; the cell then waits in the
// queue for its own reuse identifier.
void CollectionView::recycle(const std::shared_ptr<CollectionViewCell>& cell, IndexPath indexPath) {
    if (auto d = delegate())
        d->didEndDisplaying(*this, *cell, indexPath);
    cell->removeFromSuperview();
    cellQueue_[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::recycleSupplementary(const SupplementaryKey& key) {
    auto it = visibleSupplementary_.find(key);
    if (it == visibleSupplementary_.end())
        return;
    auto view = it->second;
    visibleSupplementary_.erase(it);
    view->removeFromSuperview();
    supplementaryQueue_[{key.first, view->reuseIdentifier()}].push_back(view);
}

// Drops the selection and any movement, and recycles every visible cell and supplementary view.
// Copies are walked because recycling changes the live maps.
void CollectionView::reloadData() {
    countsValid_ = false;
    selected_.clear();
    auto cells = visible_;
    visible_.clear();
    for (auto& [ip, cell] : cells)
        recycle(cell, ip);
    auto supplementary = visibleSupplementary_;
    for (auto& [key, view] : supplementary)
        recycleSupplementary(key);
    movement_.reset();
    if (layout_)
        layout_->invalidateLayout();
    setNeedsLayout();
}

void CollectionView::setBounds(const Rect& newBounds) {
    // The layout is invalidated only for a size change it agrees to; scrolling moves only the
    // origin and leaves it alone.
    if (layout_ && newBounds.size != bounds().size && layout_->shouldInvalidateLayout(newBounds))
        layout_->invalidateLayout();
    ScrollView::setBounds(newBounds);
}

void CollectionView::setFrame(const Rect& newFrame) {
    // The bounds after the change keep the current origin, so the same size test as setBounds
    // applies.
    Rect newBounds{bounds().origin, newFrame.size};
    if (layout_ && newBounds.size != bounds().size && layout_->shouldInvalidateLayout(newBounds))
        layout_->invalidateLayout();
    ScrollView::setFrame(newFrame);
}

// Where a data-source item is shown during a movement in its section. With source 2 and target 5,
// item 2 shows at 5, items 3 to 5 show at 2 to 4, and the rest stay.
IndexPath CollectionView::displayedIndex(IndexPath m) const {
    if (!movement_ || m.section != movement_->source.section)
        return m;
    int s = movement_->source.item, t = movement_->target.item, i = m.item;
    if (i == s)
        return movement_->target;
    if (s < t && i > s && i <= t)
        return {i - 1, m.section};
    if (t < s && i >= t && i < s)
        return {i + 1, m.section};
    return m;
}

// The inverse of displayedIndex. With source 2 and target 5, slot 5 shows item 2, slots 2 to 4
// show items 3 to 5, and other sections are untouched.
IndexPath CollectionView::modelIndex(IndexPath d) const {
    if (!movement_ || d.section != movement_->source.section)
        return d;
    int s = movement_->source.item, t = movement_->target.item, i = d.item;
    if (i == t)
        return movement_->source;
    if (s < t && i >= s && i < t)
        return {i + 1, d.section};
    if (t < s && i > t && i <= s)
        return {i - 1, d.section};
    return d;
}

void CollectionView::layoutSubviews() {
    // The data source may scroll while it hands out cells (selecting an item with a scroll position): lay
    // out again for the new offset, a few times at most.
    for (int pass = 0; pass < 4; ++pass) {
        // A pass that leaves the offset unchanged ends the loop.
        Point before = contentOffset();
        layoutVisibleElements();
        if (contentOffset() == before)
            break;
    }
}

void CollectionView::layoutVisibleElements() {
    // The content is measured before the scroll view lays out, which brings an offset the content no longer
    // reaches (items deleted at the end while scrolled there, a taller window) back within it: with this
    // layout (inside an update's animation, along with the cells), not at the next touch.
    if (layout_) {
        prepareLayoutIfNeeded();
        if (Size content = layout_->collectionViewContentSize(); content != contentSize())
            setContentSize(content);
    }
    ScrollView::layoutSubviews();
    // Re-evaluated at each layout, so changing dragInteractionEnabled or the weak drag delegate
    // takes effect at the next pass.
    dragPress_->setEnabled(dragInteractionEnabled && !dragDelegate.expired());
    if (!layout_)
        return;
    if (backgroundView) {
        // Kept behind every other subview and sized to the current bounds, so it stays in view
        // while the content scrolls.
        if (backgroundView->superview().get() != this)
            insertSubview(backgroundView, 0);
        backgroundView->setFrame(bounds());
    }
    auto attributes = layout_->layoutAttributesForElements(bounds());
    std::map<IndexPath, std::shared_ptr<CollectionViewLayoutAttributes>> wanted;
    std::map<SupplementaryKey, std::shared_ptr<CollectionViewLayoutAttributes>> wantedSupplementary;
    for (const auto& a : attributes) {
        if (a->representedElementCategory == CollectionElementCategory::cell) {
            // Attributes give displayed slots; cells are keyed by data-source index so a cell
            // keeps its content while slots shift during a movement. Index paths beyond the
            // current counts are skipped.
            IndexPath model = modelIndex(a->indexPath);
            if (isValid(model))
                wanted[model] = a;
        } else if (a->representedElementKind) {
            wantedSupplementary[{*a->representedElementKind, a->indexPath}] = a;
        }
    }
    // The moving cell stays wherever it is.
    if (movement_) {
        // It stays wanted even when its frame is outside the visible bounds.
        if (auto a = layout_->layoutAttributesForItem(movement_->target))
            wanted[movement_->source] = a;
    }
    auto delegateRef = delegate();
    // Cells no longer wanted are recycled before new ones are asked for, so the data source can
    // dequeue them again in this same pass.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!wanted.count(it->first)) {
            auto [ip, cell] = *it;
            it = visible_.erase(it);
            recycle(cell, ip);
        } else {
            ++it;
        }
    }
    for (auto& [model, a] : wanted) {
        auto found = visible_.find(model);
        std::shared_ptr<CollectionViewCell> cell;
        bool fresh = found == visible_.end();
        if (fresh) {
            cell = cellFromDataSource(model);
            visible_[model] = cell;
        } else {
            cell = found->second;
        }
        auto place = [&] {
            // The frame comes from the item's displayed slot; the moving cell is then centred on
            // the drag position instead.
            auto shown = layout_->layoutAttributesForItem(displayedIndex(model));
            cell->apply(shown ? *shown : *a);
            if (movement_ && model == movement_->source)
                cell->setCenter(movement_->position);
        };
        // A new cell takes its frame without animation, then may offer a self-sized frame, gets
        // its selection state, and is added as a subview before the delegate's willDisplay.
        if (fresh) {
            View::performWithoutAnimation(place);
            offerPreferredAttributes(*cell, *a);
            cell->setSelected(selected_.count(model) > 0);
            if (cell->superview().get() != this)
                addSubview(cell);
            if (delegateRef)
                delegateRef->willDisplay(*this, *cell, model);
        } else {
            place();
        }
    }
    if (movement_) {
        // Raised so the moving cell draws above the cells it passes over.
        if (auto cell = cellForItem(movement_->source))
            bringSubviewToFront(cell);
    }
    for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
        if (!wantedSupplementary.count(it->first)) {
            // The key is copied and the iterator advanced before recycling, because recycling
            // erases this entry.
            auto key = it->first;
            ++it;
            recycleSupplementary(key);
        } else {
            ++it;
        }
    }
    auto ds = dataSource();
    for (auto& [key, a] : wantedSupplementary) {
        auto found = visibleSupplementary_.find(key);
        if (found != visibleSupplementary_.end()) {
            found->second->apply(*a);
            continue;
        }
        // A data source that gives no view leaves that element out; it is asked again at the next
        // layout.
        auto view = ds ? ds->viewForSupplementaryElement(*this, key.first, key.second) : nullptr;
        if (!view)
            continue;
        View::performWithoutAnimation([&] { view->apply(*a); });
        visibleSupplementary_[key] = view;
        if (view->superview().get() != this)
            addSubview(view);
        if (delegateRef)
            delegateRef->willDisplaySupplementaryView(*this, *view, key.first, key.second);
    }
}

// A self-sizing cell's wish goes to the layout, which may take it and lay out again.
void CollectionView::offerPreferredAttributes(CollectionViewCell& cell,
                                              const CollectionViewLayoutAttributes& original) {
    auto preferred = cell.preferredLayoutAttributesFitting(original);
    // The layout is invalidated with a context built from both attribute sets, only when it
    // accepts the preferred ones.
    if (preferred && layout_->shouldInvalidateLayout(*preferred, original))
        layout_->invalidateLayout(layout_->invalidationContext(*preferred, original));
}

// Updates.

void CollectionView::insertItems(const std::vector<IndexPath>& indexPaths) {
    // Each single change is a one-change batch; inside an outer performBatchUpdates it only adds
    // to the pending update.
    performBatchUpdates(
        [&] { pending_.inserts.insert(pending_.inserts.end(), indexPaths.begin(), indexPaths.end()); });
}

void CollectionView::deleteItems(const std::vector<IndexPath>& indexPaths) {
    performBatchUpdates(
        [&] { pending_.deletes.insert(pending_.deletes.end(), indexPaths.begin(), indexPaths.end()); });
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
    performBatchUpdates(
        [&] { pending_.reloads.insert(pending_.reloads.end(), indexPaths.begin(), indexPaths.end()); });
}

void CollectionView::moveItem(IndexPath from, IndexPath to) {
    // Moves onto the same place or from a place that does not exist are dropped before any batch
    // begins.
    if (from == to || !isValid(from))
        return;
    performBatchUpdates([&] { pending_.moves.push_back({from, to}); });
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates,
                                         std::function<void(bool)> completion) {
    // Keeps the view alive in case a callback drops the last outside reference.
    auto keep = shared_from_this();
    // Counts before the changes: read now if a reload left them unread.
    ensureCounts();
    // Nested calls only collect. Changes and completions are applied once, when the outermost call
    // brings the depth back to zero.
    ++batchDepth_;
    if (updates)
        updates();
    if (completion)
        pendingCompletions_.push_back(std::move(completion));
    if (--batchDepth_ > 0)
        return;
    // The pending update is taken and reset before applying, so changes requested from callbacks
    // start a new batch.
    Update update = std::move(pending_);
    pending_ = {};
    auto completions = std::move(pendingCompletions_);
    pendingCompletions_.clear();
    // Every completion gathered across nested calls runs with the same finished flag.
    applyUpdate(std::move(update), [completions](bool finished) {
        for (const auto& c : completions)
            c(finished);
    });
}

void CollectionView::applyUpdate(Update update, std::function<void(bool)> completion) {
    // Any movement in progress is abandoned before the update.
    movement_.reset();
    std::vector<int> oldCounts = counts_;
    int sections = static_cast<int>(oldCounts.size());
    auto oldValid = [&](IndexPath p) {
        return p.section >= 0 && p.section < sections && p.item >= 0 &&
               p.item < oldCounts[static_cast<std::size_t>(p.section)];
    };
    for (const auto& p : update.deletes) {
        if (!oldValid(p))
            fatal("attempt to delete item " + std::to_string(p.item) + " from section " +
                  std::to_string(p.section) + ", which holds " +
                  std::to_string(p.section >= 0 && p.section < sections
                                     ? oldCounts[static_cast<std::size_t>(p.section)]
                                     : 0) +
                  " items before the update");
    }
    // Reloads of items that did not exist are dropped quietly, while deletes of them abort above.
    std::erase_if(update.reloads, [&](IndexPath p) { return !oldValid(p); });
    // Moves from or to places that do not exist are dropped (stale index paths of callers are harmless).
    std::erase_if(update.moves, [&](const auto& m) {
        return !oldValid(m.first) || m.second.section < 0 || m.second.section >= sections ||
               m.second.item < 0;
    });

    // New counts from the data source, checked against the old ones and the changes.
    countsValid_ = false;
    ensureCounts();
    if (static_cast<int>(counts_.size()) != sections)
        fatal("invalid update: the number of sections changed from " + std::to_string(sections) + " to " +
              std::to_string(counts_.size()) + " without inserting or deleting sections");
    // Per section, the new count must equal the old one plus inserted, minus deleted, plus moved
    // in, minus moved out. For example, 10 items with 2 inserted, 1 deleted and 1 moved out must
    // read 10 afterwards.
    for (int s = 0; s < sections; ++s) {
        int inserted = 0, deleted = 0, movedIn = 0, movedOut = 0;
        for (const auto& p : update.inserts)
            inserted += p.section == s;
        for (const auto& p : update.deletes)
            deleted += p.section == s;
        for (const auto& [from, to] : update.moves) {
            movedOut += from.section == s;
            movedIn += to.section == s;
        }
        int before = oldCounts[static_cast<std::size_t>(s)];
        int after = counts_[static_cast<std::size_t>(s)];
        if (after != before + inserted - deleted + movedIn - movedOut)
            fatal("invalid update: invalid number of items in section " + std::to_string(s) +
                  ". The number of items in the section after the update (" + std::to_string(after) +
                  ") must equal the number before the update (" + std::to_string(before) +
                  "), plus or minus the items inserted or deleted (" + std::to_string(inserted) +
                  " inserted, " + std::to_string(deleted) +
                  " deleted) and plus or minus the items moved in or out (" + std::to_string(movedIn) +
                  " moved in, " + std::to_string(movedOut) + " moved out).");
    }
    // Inserts are checked against the new counts, so inserting item 10 into a section that now
    // holds 11 is allowed.
    for (const auto& p : update.inserts) {
        if (!isValid(p))
            fatal("attempt to insert item " + std::to_string(p.item) + " into section " +
                  std::to_string(p.section) + ", which holds " + std::to_string(numberOfItems(p.section)) +
                  " items after the update");
    }

    // Where every surviving old item ends up: per new section, the inserted and moved-in places are taken,
    // the survivors fill the rest in order.
    std::map<IndexPath, IndexPath> mapping;
    // Moved items count as gone from their old place and map straight to their destination.
    std::set<IndexPath> gone(update.deletes.begin(), update.deletes.end());
    for (const auto& [from, to] : update.moves) {
        gone.insert(from);
        mapping[from] = to;
    }
    // Survivors fill the free slots in old order. Take old items 0 to 4, delete 1 and insert at 0,
    // giving a new count of 5: slot 0 is taken, so items 0, 2, 3 and 4 land at 1, 2, 3 and 4.
    for (int s = 0; s < sections; ++s) {
        int count = counts_[static_cast<std::size_t>(s)];
        std::vector<bool> taken(static_cast<std::size_t>(count), false);
        for (const auto& p : update.inserts) {
            if (p.section == s)
                taken[static_cast<std::size_t>(p.item)] = true;
        }
        for (const auto& [from, to] : update.moves) {
            if (to.section == s && to.item < count)
                taken[static_cast<std::size_t>(to.item)] = true;
        }
        int slot = 0;
        for (int i = 0; i < oldCounts[static_cast<std::size_t>(s)]; ++i) {
            IndexPath old{i, s};
            if (gone.count(old))
                continue;
            while (slot < count && taken[static_cast<std::size_t>(slot)])
                ++slot;
            if (slot < count)
                mapping[old] = {slot++, s};
        }
    }
    std::set<IndexPath> reloaded(update.reloads.begin(), update.reloads.end());
    auto oldVisible = std::move(visible_);
    visible_.clear();
    // Visible cells whose item was deleted or reloaded are recycled; the rest are re-keyed to
    // their new index path without asking the data source.
    for (auto& [ip, cell] : oldVisible) {
        auto it = mapping.find(ip);
        if (it == mapping.end() || reloaded.count(ip) ||
            (gone.count(ip) && !update.moves.empty() && it == mapping.end())) {
            recycle(cell, ip);
            continue;
        }
        visible_[it->second] = cell;
    }
    // Selection follows items to their new places; deleted items drop out of it.
    std::set<IndexPath> selected;
    for (const auto& ip : selected_) {
        if (auto it = mapping.find(ip); it != mapping.end())
            selected.insert(it->second);
    }
    selected_ = std::move(selected);
    for (auto& [ip, cell] : visible_)
        cell->setSelected(selected_.count(ip) > 0);

    layout_->invalidateLayout();
    auto keep = shared_from_this();
    // With animations on and the view in a window, the relayout animates over 0.3 seconds and the
    // completion receives the animation's outcome. Otherwise it lays out now and passes true.
    if (View::areAnimationsEnabled() && window()) {
        View::animate(
            0.3, [this] { layoutIfNeeded(); }, std::move(completion));
    } else {
        layoutIfNeeded();
        if (completion)
            completion(true);
    }
}

// Selection.

void CollectionView::selectItem(std::optional<IndexPath> indexPath, bool animated, unsigned scrollPosition) {
    // A null index path clears the whole selection without delegate calls.
    if (!indexPath) {
        for (const auto& ip : selected_) {
            if (auto cell = cellForItem(ip))
                cell->setSelected(false);
        }
        selected_.clear();
        return;
    }
    if (!isValid(*indexPath))
        return;
    // In single selection the other selected items are deselected first, again without telling the
    // delegate.
    if (!allowsMultipleSelection) {
        for (const auto& ip : selected_) {
            if (ip != *indexPath) {
                if (auto cell = cellForItem(ip))
                    cell->setSelected(false);
            }
        }
        selected_.clear();
    }
    selected_.insert(*indexPath);
    if (auto cell = cellForItem(*indexPath))
        cell->setSelected(true);
    if (scrollPosition != CollectionViewScrollPosition::none)
        scrollToItem(*indexPath, scrollPosition, animated);
}

void CollectionView::deselectItem(IndexPath indexPath, bool) {
    // Does nothing for an item that is not selected.
    if (!selected_.erase(indexPath))
        return;
    if (auto cell = cellForItem(indexPath))
        cell->setSelected(false);
}

// The position is a bit mask. Vertically top wins over centred, which wins over bottom, and
// horizontally left over centred over right; an axis with no flag keeps its current offset.
void CollectionView::scrollToItem(IndexPath indexPath, unsigned position, bool animated) {
    auto a = layoutAttributesForItem(indexPath);
    if (!a)
        return;
    Rect f = a->frame;
    Rect b = bounds();
    Point offset = b.origin;
    using P = CollectionViewScrollPosition;
    if (position & P::top)
        offset.y = f.minY();
    else if (position & P::centeredVertically)
        offset.y = f.midY() - b.size.height / 2;
    else if (position & P::bottom)
        offset.y = f.maxY() - b.size.height;
    if (position & P::left)
        offset.x = f.minX();
    else if (position & P::centeredHorizontally)
        offset.x = f.midX() - b.size.width / 2;
    else if (position & P::right)
        offset.x = f.maxX() - b.size.width;
    Point min = minimumContentOffset();
    Size content = layout_->collectionViewContentSize();
    EdgeInsets inset = contentInset();
    Point max{std::max(min.x, content.width + inset.right - b.size.width),
              std::max(min.y, content.height + inset.bottom - b.size.height)};
    // The offset is clamped between the minimum offset and the farthest one the content and its
    // bottom and right insets reach. For example, content 1000 tall, bounds 600 and no inset give
    // a largest y of 400.
    offset = {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
    setContentOffset(offset, animated);
}

void CollectionView::handleTap() {
    // Only a recognized tap selects, and a tap on empty space does nothing.
    if (!allowsSelection || tap_->state() != GestureRecognizerState::recognized)
        return;
    auto ip = indexPathForItem(tap_->location(this));
    if (!ip)
        return;
    auto keep = shared_from_this();
    auto d = delegate();
    // In multiple selection, tapping a selected item deselects it if the delegate agrees.
    if (allowsMultipleSelection && selected_.count(*ip)) {
        if (d && !d->shouldDeselectItem(*this, *ip))
            return;
        deselectItem(*ip, false);
        if (d)
            d->didDeselectItem(*this, *ip);
        return;
    }
    if (d && !d->shouldSelectItem(*this, *ip))
        return;
    // In single selection the others are deselected after shouldSelect agreed, with didDeselect
    // for each. The copy is walked because deselectItem erases from the set.
    if (!allowsMultipleSelection) {
        auto previous = selected_;
        for (const auto& old : previous) {
            if (old == *ip)
                continue;
            deselectItem(old, false);
            if (d)
                d->didDeselectItem(*this, old);
        }
    }
    selectItem(*ip, false, CollectionViewScrollPosition::none);
    if (d)
        d->didSelectItem(*this, *ip);
}

// Interactive movement.

bool CollectionView::beginInteractiveMovementForItem(IndexPath indexPath) {
    auto ds = dataSource();
    // Refuses while a movement is running, without a data source, for an invalid item or when the
    // data source says no. The moving cell starts at its own centre.
    if (movement_ || !ds || !isValid(indexPath) || !ds->canMoveItem(*this, indexPath))
        return false;
    prepareLayoutIfNeeded();
    auto a = layout_->layoutAttributesForItem(indexPath);
    movement_ = Movement{indexPath, indexPath, a ? a->center() : Point{}};
    setNeedsLayout();
    layoutIfNeeded();
    return true;
}

IndexPath CollectionView::targetForPoint(Point point) {
    IndexPath source = movement_->source;
    // Only places in the source's own section are considered.
    int count = numberOfItems(source.section);
    // The place whose frame holds the point, else the nearest place in the section.
    std::optional<IndexPath> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < count; ++i) {
        auto a = layout_->layoutAttributesForItem({i, source.section});
        if (!a)
            continue;
        // The first frame holding the point wins; otherwise the place with the nearest centre is
        // kept.
        if (a->frame.contains(point)) {
            best = a->indexPath;
            break;
        }
        double d = distanceSquared(a->center(), point);
        if (d < bestDistance) {
            bestDistance = d;
            best = a->indexPath;
        }
    }
    IndexPath proposed = best.value_or(source);
    if (auto d = delegate())
        proposed = d->targetIndexPathForMove(*this, source, proposed);
    // Whatever the delegate proposes is forced back into the source section and clamped to its
    // range, 0 to count minus 1.
    proposed.section = source.section;
    proposed.item = std::clamp(proposed.item, 0, std::max(0, count - 1));
    return proposed;
}

void CollectionView::updateInteractiveMovementTargetPosition(Point point) {
    if (!movement_)
        return;
    movement_->position = point;
    movement_->target = targetForPoint(point);
    setNeedsLayout();
    layoutIfNeeded();
}

void CollectionView::finishMovement(bool commit) {
    if (!movement_)
        return;
    Movement m = *movement_;
    movement_.reset();
    // The data source is told of the move once; its counts stay the same. Cells and selection are
    // then re-keyed through displayedIndex. For example, with source 1 and target 3, cells at 2
    // and 3 become 1 and 2, and the cell at 1 becomes 3.
    if (commit && m.source != m.target) {
        if (auto ds = dataSource())
            ds->moveItem(*this, m.source, m.target);
        // The data source already holds the new order: the counts stay, the cells follow.
        std::map<IndexPath, std::shared_ptr<CollectionViewCell>> moved;
        Movement mapping = m;
        // Restored only while re-keying, because displayedIndex reads movement_, and cleared again
        // before layout.
        movement_ = mapping;
        for (auto& [ip, cell] : visible_)
            moved[displayedIndex(ip)] = cell;
        std::set<IndexPath> selected;
        for (const auto& ip : selected_)
            selected.insert(displayedIndex(ip));
        movement_.reset();
        visible_ = std::move(moved);
        selected_ = std::move(selected);
        layout_->invalidateLayout();
    }
    setNeedsLayout();
    // Cells slide to their places over 0.25 seconds when animations are on and the view is in a
    // window.
    if (View::areAnimationsEnabled() && window())
        View::animate(0.25, [this] { layoutIfNeeded(); });
    else
        layoutIfNeeded();
}

void CollectionView::endInteractiveMovement() {
    finishMovement(true);
}

void CollectionView::cancelInteractiveMovement() {
    finishMovement(false);
}

void CollectionView::handleDragPress() {
    auto keep = shared_from_this();
    Point location = dragPress_->location(this);
    switch (dragPress_->state()) {
    // A drag begins only over an item, with a live drag delegate that supplies at least one item.
    // The cell then follows the touch as an interactive movement.
    case GestureRecognizerState::began: {
        auto ip = indexPathForItem(location);
        auto drag = dragDelegate.lock();
        if (!ip || !drag)
            return;
        auto items = drag->itemsForBeginning(*this, *ip);
        if (items.empty())
            return;
        dragging_ = std::move(items);
        movement_ = Movement{*ip, *ip, location};
        setNeedsLayout();
        layoutIfNeeded();
        break;
    }
    case GestureRecognizerState::changed:
        if (dragging_)
            updateInteractiveMovementTargetPosition(location);
        break;
    case GestureRecognizerState::ended: {
        if (!dragging_ || !movement_)
            return;
        auto items = std::move(*dragging_);
        dragging_.reset();
        Movement m = *movement_;
        // The drop handler decides what changes; the dragged cell goes back first.
        finishMovement(false);
        auto drop = dropDelegate.lock();
        if (!drop)
            return;
        DropSession session{true, items};
        // The drop delegate is asked about the final target. Cancel or forbidden ends the drag
        // with nothing done; otherwise performDrop gets every dragged item paired with the source
        // index path.
        DropProposal proposal = drop->dropSessionDidUpdate(*this, session, m.target);
        if (proposal.operation == DropOperation::cancel || proposal.operation == DropOperation::forbidden)
            return;
        DropCoordinator coordinator;
        coordinator.destinationIndexPath = m.target;
        coordinator.proposal = proposal;
        for (const auto& item : items)
            coordinator.items.push_back({item, m.source});
        drop->performDrop(*this, coordinator);
        break;
    }
    case GestureRecognizerState::cancelled:
    case GestureRecognizerState::failed:
        // A cancelled or failed press discards the dragged items and puts the cell back in its
        // place.
        if (dragging_) {
            dragging_.reset();
            finishMovement(false);
        }
        break;
    default:
        break;
    }
}

} // namespace quorbel::ui
