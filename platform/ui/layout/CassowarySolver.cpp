/*
 * Incremental linear constraint solver over a simplex tableau. Each constraint becomes a Row over
 * internal Symbols, with slack, error and dummy symbols added for inequalities, non-required
 * strengths and required equalities. Rows are keyed by their basic symbol; the objective row sums
 * the error symbols weighted by strength, and primal simplex (optimize) drives it down after each
 * add or remove. Changing a constant, including an edit-variable suggestion, shifts the
 * constraint's marker symbol and lets the dual simplex restore feasibility from the infeasible
 * list. Variables get values only when updateVariables copies basic row constants into them.
 */
#include "platform/ui/layout/CassowarySolver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quorbel::ui::cassowary {

Expression& Expression::add(const Expression& e, double factor) {
    // Appends terms without merging duplicates (Constraint folds them); e.g. adding (x + 2) with
    // factor 3 appends 3x and adds 6 to the constant.
    for (const auto& t : e.terms)
        terms.push_back({t.variable, t.coefficient * factor});
    constant += e.constant * factor;
    return *this;
}

Constraint::Constraint(Expression expression, Relation relation, double strength)
    : data_(std::make_shared<Data>()) {
    // Fold repeated variables so the tableau sees each one once.
    std::map<Variable, double> folded;
    // order records each variable's first appearance so the folded terms keep the caller's order;
    // a term that cancels, as x in x + y - x, stays with coefficient 0 and createRow skips it.
    std::vector<Variable> order;
    for (const auto& t : expression.terms) {
        auto [it, inserted] = folded.emplace(t.variable, 0.0);
        if (inserted)
            order.push_back(t.variable);
        it->second += t.coefficient;
    }
    data_->expression.constant = expression.constant;
    for (const auto& v : order)
        data_->expression.terms.push_back({v, folded[v]});
    data_->relation = relation;
    // Strength is clamped to [0, required]; a negative strength counts as 0.
    data_->strength = std::fmin(std::fmax(strength, 0.0), strength::required);
}

namespace {

bool nearZero(double v) {
    // One tolerance decides everywhere whether a coefficient or constant has vanished.
    return std::fabs(v) < 1e-8;
}

// external symbols stand for Variables, slack for inequality margins, error for the deviation of
// non-required constraints, and dummy for required equalities; dummies never enter the basis.
enum class SymbolType { invalid, external, slack, error, dummy };

struct Symbol {
    // Identity and order come from id alone; ids grow with creation, so a later symbol sorts after
    // an earlier one.
    std::uint64_t id = 0;
    SymbolType type = SymbolType::invalid;
    bool valid() const { return type != SymbolType::invalid; }
    bool operator<(const Symbol& o) const { return id < o.id; }
    bool operator==(const Symbol& o) const { return id == o.id; }
};

// basic = constant + sum(coefficient * symbol); before a subject is chosen, 0 = constant + sum.
// Cells are a vector sorted by symbol: rows are merged and scanned far more often than edited one cell at a
// time.
class Row {
public:
    using Cell = std::pair<Symbol, double>;
    explicit Row(double constant = 0) : constant_(constant) {}
    double constant() const { return constant_; }
    const std::vector<Cell>& cells() const { return cells_; }

    double add(double value) { return constant_ += value; }
    // Adds to an existing cell and drops it when the sum nears zero; a near-zero coefficient never
    // creates a new cell.
    void insert(const Symbol& s, double coefficient = 1) {
        auto it = find(s);
        if (it != cells_.end() && it->first == s) {
            it->second += coefficient;
            if (nearZero(it->second))
                cells_.erase(it);
        } else if (!nearZero(coefficient)) {
            cells_.insert(it, {s, coefficient});
        }
    }
    // this += row * coefficient, as one merge of the two sorted cell lists.
    void insert(const Row& row, double coefficient = 1) {
        constant_ += row.constant_ * coefficient;
        std::vector<Cell> merged;
        merged.reserve(cells_.size() + row.cells_.size());
        auto a = cells_.cbegin();
        auto b = row.cells_.cbegin();
        while (a != cells_.cend() || b != row.cells_.cend()) {
            // Cells only in this row are copied, those only in row are scaled, shared ones are
            // summed; any result near zero is dropped to keep rows sparse.
            if (b == row.cells_.cend() || (a != cells_.cend() && a->first < b->first)) {
                merged.push_back(*a++);
            } else if (a == cells_.cend() || b->first < a->first) {
                double c = b->second * coefficient;
                if (!nearZero(c))
                    merged.push_back({b->first, c});
                ++b;
            } else {
                double c = a->second + b->second * coefficient;
                if (!nearZero(c))
                    merged.push_back({a->first, c});
                ++a;
                ++b;
            }
        }
        cells_ = std::move(merged);
    }
    void remove(const Symbol& s) {
        auto it = find(s);
        if (it != cells_.end() && it->first == s)
            cells_.erase(it);
    }
    void reverseSign() {
        // Used on new rows to keep their constant non-negative.
        constant_ = -constant_;
        for (auto& cell : cells_)
            cell.second = -cell.second;
    }
    // Makes symbol the subject: from 0 = ... + c*symbol to symbol = ...
    void solveFor(const Symbol& symbol) {
        // symbol must have a cell here. Example: 0 = 4 + 2s + x solved for s multiplies by -0.5,
        // giving s = -2 - 0.5x.
        auto it = find(symbol);
        double coefficient = -1.0 / it->second;
        cells_.erase(it);
        constant_ *= coefficient;
        for (auto& cell : cells_)
            cell.second *= coefficient;
    }
    // From lhs = ... + c*rhs to rhs = ...
    void solveFor(const Symbol& lhs, const Symbol& rhs) {
        // Adds -1*lhs so the row reads 0 = ..., then solves for rhs.
        insert(lhs, -1.0);
        solveFor(rhs);
    }
    double coefficientFor(const Symbol& s) const {
        auto it = find(s);
        return it != cells_.end() && it->first == s ? it->second : 0.0;
    }
    void substitute(const Symbol& symbol, const Row& row) {
        // Replaces symbol with the expression row stands for; a row without the symbol is left as
        // it is.
        auto it = find(symbol);
        if (it == cells_.end() || !(it->first == symbol))
            return;
        double coefficient = it->second;
        cells_.erase(it);
        insert(row, coefficient);
    }

private:
    std::vector<Cell>::iterator find(const Symbol& s) {
        // lower_bound yields the cell of s or the position to insert it, keeping cells sorted by
        // id.
        return std::lower_bound(cells_.begin(), cells_.end(), s,
                                [](const Cell& cell, const Symbol& key) { return cell.first < key; });
    }
    std::vector<Cell>::const_iterator find(const Symbol& s) const {
        return std::lower_bound(cells_.begin(), cells_.end(), s,
                                [](const Cell& cell, const Symbol& key) { return cell.first < key; });
    }

    std::vector<Cell> cells_;
    double constant_;
};

struct Tag {
    // marker locates the constraint in the tableau for removal and constant updates; other is the
    // second error symbol, left invalid when there is none.
    Symbol marker;
    Symbol other;
};

struct EditInfo {
    Tag tag;
    Constraint constraint;
    // The last suggested value, the negation of the edit constraint's constant.
    double constant = 0;
};

} // namespace

struct Solver::Impl {
    std::map<Constraint, Tag> constraints;
    std::map<Symbol, Row> rows;
    std::map<Variable, Symbol> variables;
    std::map<Variable, EditInfo> edits;
    // Restricted basic symbols whose rows went negative, waiting for dualOptimize.
    std::vector<Symbol> infeasible;
    Row objective;
    // Present only during phase one; substitute keeps it in step with the tableau.
    std::optional<Row> artificial;
    std::uint64_t nextId = 1;

    Symbol makeSymbol(SymbolType type) { return {nextId++, type}; }

    Symbol variableSymbol(const Variable& v) {
        // Each Variable gets one external symbol, on the first constraint that mentions it.
        auto it = variables.find(v);
        if (it != variables.end())
            return it->second;
        Symbol s = makeSymbol(SymbolType::external);
        variables.emplace(v, s);
        return s;
    }

    Row createRow(const Constraint& constraint, Tag& tag) {
        const Expression& expr = constraint.expression();
        Row row(expr.constant);
        for (const auto& t : expr.terms) {
            if (nearZero(t.coefficient))
                continue;
            Symbol s = variableSymbol(t.variable);
            auto basic = rows.find(s);
            // A variable that is already basic is replaced by its row, so the new row holds only
            // non-basic symbols.
            if (basic != rows.end())
                row.insert(basic->second, t.coefficient);
            else
                row.insert(s, t.coefficient);
        }
        switch (constraint.relation()) {
        case Relation::lessOrEqual:
        case Relation::greaterOrEqual: {
            // expr <= 0 becomes expr + s = 0 and expr >= 0 becomes expr - s = 0, with slack s >=
            // 0; a non-required one also gets an error term of opposite sign whose objective
            // weight is its strength.
            double coefficient = constraint.relation() == Relation::lessOrEqual ? 1.0 : -1.0;
            Symbol slack = makeSymbol(SymbolType::slack);
            tag.marker = slack;
            row.insert(slack, coefficient);
            if (!constraint.isRequired()) {
                Symbol error = makeSymbol(SymbolType::error);
                tag.other = error;
                row.insert(error, -coefficient);
                objective.insert(error, constraint.strength());
            }
            break;
        }
        case Relation::equal:
            if (!constraint.isRequired()) {
                Symbol plus = makeSymbol(SymbolType::error);
                Symbol minus = makeSymbol(SymbolType::error);
                tag.marker = plus;
                tag.other = minus;
                // A non-required equality reads expr - plus + minus = 0, so plus - minus is the
                // violation and each side costs the strength.
                row.insert(plus, -1.0);
                row.insert(minus, 1.0);
                objective.insert(plus, constraint.strength());
                objective.insert(minus, constraint.strength());
            } else {
                // A required equality gets a dummy that must end at zero; it marks the
                // constraint's row for removal and updates.
                Symbol dummy = makeSymbol(SymbolType::dummy);
                tag.marker = dummy;
                row.insert(dummy);
            }
            break;
        }
        // A non-negative constant keeps every restricted basic value feasible; e.g. 0 = -5 + x
        // becomes 0 = 5 - x.
        if (row.constant() < 0.0)
            row.reverseSign();
        return row;
    }

    static Symbol chooseSubject(const Row& row, const Tag& tag) {
        // The newest external variable: it appears in the fewest other rows (a brand-new one in none), so
        // making it basic substitutes into little. The oldest would turn a chain of n constraints into O(n^3)
        // work.
        for (auto it = row.cells().rbegin(); it != row.cells().rend(); ++it)
            if (it->first.type == SymbolType::external)
                return it->first;
        // Otherwise a slack or error of this constraint with a negative coefficient can be basic:
        // solved for, it starts at constant / |coefficient|, which is non-negative.
        for (const Symbol& candidate : {tag.marker, tag.other})
            if ((candidate.type == SymbolType::slack || candidate.type == SymbolType::error) &&
                row.coefficientFor(candidate) < 0.0)
                return candidate;
        // An invalid symbol sends add into the artificial-variable phase.
        return {};
    }

    static bool allDummies(const Row& row) {
        // An empty row counts as all dummies.
        for (const auto& [s, c] : row.cells())
            if (s.type != SymbolType::dummy)
                return false;
        return true;
    }

    void substitute(const Symbol& symbol, const Row& row) {
        // Every row, the objective and the phase-one objective must agree on which symbols are
        // basic; restricted rows that turn negative are queued for the dual simplex.
        for (auto& [s, r] : rows) {
            r.substitute(symbol, row);
            if (s.type != SymbolType::external && r.constant() < 0.0)
                infeasible.push_back(s);
        }
        objective.substitute(symbol, row);
        if (artificial)
            artificial->substitute(symbol, row);
    }

    static Symbol enteringSymbol(const Row& objectiveRow) {
        // The first negative objective coefficient by id enters; dummies are excluded because they
        // must stay zero.
        for (const auto& [s, c] : objectiveRow.cells())
            if (s.type != SymbolType::dummy && c < 0.0)
                return s;
        return {};
    }

    std::map<Symbol, Row>::iterator leavingRow(const Symbol& entering) {
        double ratio = std::numeric_limits<double>::max();
        auto found = rows.end();
        // Minimum-ratio test over restricted rows with a negative coefficient for entering:
        // constants 6 and 2 with coefficients -3 and -2 give ratios 2 and 1, so the second row
        // leaves. External rows are skipped since their variables are unrestricted.
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it->first.type == SymbolType::external)
                continue;
            double c = it->second.coefficientFor(entering);
            if (c < 0.0) {
                double r = -it->second.constant() / c;
                if (r < ratio) {
                    ratio = r;
                    found = it;
                }
            }
        }
        return found;
    }

    // Primal simplex on the given objective (the real one or the artificial one).
    bool optimize(Row& target) {
        while (true) {
            Symbol entering = enteringSymbol(target);
            if (!entering.valid())
                return true;
            auto it = leavingRow(entering);
            if (it == rows.end())
                return false; // unbounded; cannot happen with non-negative error weights
            Symbol leaving = it->first;
            // The row is taken out before substitute so it is not rewritten in terms of itself,
            // then stored again under entering.
            Row row = std::move(it->second);
            rows.erase(it);
            row.solveFor(leaving, entering);
            substitute(entering, row);
            rows.emplace(entering, std::move(row));
        }
    }

    Symbol dualEnteringSymbol(const Row& row) const {
        Symbol entering;
        double ratio = std::numeric_limits<double>::max();
        for (const auto& [s, c] : row.cells()) {
            // Picks, among positive coefficients, the smallest objective/coefficient ratio so the
            // objective stays optimal while feasibility is restored.
            if (c > 0.0 && s.type != SymbolType::dummy) {
                double r = objective.coefficientFor(s) / c;
                if (r < ratio) {
                    ratio = r;
                    entering = s;
                }
            }
        }
        return entering;
    }

    bool dualOptimize() {
        while (!infeasible.empty()) {
            Symbol leaving = infeasible.back();
            infeasible.pop_back();
            auto it = rows.find(leaving);
            // A queued row may since have been pivoted out or made non-negative by another pivot;
            // such entries are skipped.
            if (it == rows.end() || nearZero(it->second.constant()) || it->second.constant() >= 0.0)
                continue;
            Symbol entering = dualEnteringSymbol(it->second);
            // No candidate means the constraints cannot all hold; callers treat false as
            // unsatisfiable.
            if (!entering.valid())
                return false;
            Row row = std::move(it->second);
            rows.erase(it);
            row.solveFor(leaving, entering);
            substitute(entering, row);
            rows.emplace(entering, std::move(row));
        }
        return true;
    }

    static Symbol anyPivotableSymbol(const Row& row) {
        // The first slack or error symbol by id.
        for (const auto& [s, c] : row.cells())
            if (s.type == SymbolType::slack || s.type == SymbolType::error)
                return s;
        return {};
    }

    // Phase one for a row without an obvious subject: minimise an artificial variable standing for it.
    bool addWithArtificialVariable(const Row& row) {
        // art stands for the row's residual; the constraint can be met exactly when minimising it
        // reaches zero.
        Symbol art = makeSymbol(SymbolType::slack);
        rows.emplace(art, row);
        artificial = row;
        optimize(*artificial);
        bool success = nearZero(artificial->constant());
        artificial.reset();
        auto it = rows.find(art);
        if (!success) {
            // The artificial variable is still basic (a non-basic one would be zero). Every pivot so far was
            // an equivalence, and the artificial variable appears in no other row, so dropping its row leaves
            // exactly the system as it was before.
            if (it != rows.end())
                rows.erase(it);
            return false;
        }
        // If art is still basic at zero it is pivoted out on any slack or error symbol; a row with
        // no cells is simply dropped.
        if (it != rows.end()) {
            Row artRow = std::move(it->second);
            rows.erase(it);
            if (!artRow.cells().empty()) {
                Symbol entering = anyPivotableSymbol(artRow);
                if (!entering.valid())
                    return false;
                artRow.solveFor(art, entering);
                substitute(entering, artRow);
                rows.emplace(entering, std::move(artRow));
            }
        }
        // From here on, art appears in no row and not in the objective.
        for (auto& [s, r] : rows)
            r.remove(art);
        objective.remove(art);
        return true;
    }

    SolverResult add(const Constraint& constraint) {
        // A constraint already in the map is rejected before any symbol is created.
        if (constraints.count(constraint))
            return SolverResult::duplicateConstraint;
        Tag tag;
        Row row = createRow(constraint, tag);
        Symbol subject = chooseSubject(row, tag);
        bool ok = true;
        // No subject and only dummies: the row holds only if its constant is zero, so a required 0
        // == 0 is kept with its dummy basic, while 0 == 3 is unsatisfiable.
        if (!subject.valid() && allDummies(row)) {
            if (!nearZero(row.constant()))
                ok = false;
            else
                subject = tag.marker;
        }
        if (ok) {
            if (!subject.valid()) {
                ok = addWithArtificialVariable(row);
            } else {
                row.solveFor(subject);
                substitute(subject, row);
                rows.emplace(subject, std::move(row));
            }
        }
        if (!ok) {
            // Entries queued while the failed attempt ran are dropped so later dual passes do not
            // see them.
            infeasible.clear();
            return SolverResult::unsatisfiableConstraint;
        }
        // Registered only on success, so a failed add leaves no tag behind.
        constraints.emplace(constraint, tag);
        optimize(objective);
        return SolverResult::ok;
    }

    void removeMarkerEffects(const Symbol& marker, double strength) {
        // Subtracts the error symbol's weight from the objective, through its row when basic,
        // undoing what createRow added.
        auto it = rows.find(marker);
        if (it != rows.end())
            objective.insert(it->second, -strength);
        else
            objective.insert(marker, -strength);
    }

    std::map<Symbol, Row>::iterator markerLeavingRow(const Symbol& marker) {
        const double dmax = std::numeric_limits<double>::max();
        double r1 = dmax, r2 = dmax;
        // Preference: a restricted row where marker has a negative coefficient (smallest ratio),
        // then a restricted row with a positive one, then any external row; rows.end() when marker
        // appears nowhere.
        auto first = rows.end(), second = rows.end(), third = rows.end();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            double c = it->second.coefficientFor(marker);
            if (c == 0.0)
                continue;
            if (it->first.type == SymbolType::external) {
                third = it;
            } else if (c < 0.0) {
                double r = -it->second.constant() / c;
                if (r < r1) {
                    r1 = r;
                    first = it;
                }
            } else {
                double r = it->second.constant() / c;
                if (r < r2) {
                    r2 = r;
                    second = it;
                }
            }
        }
        if (first != rows.end())
            return first;
        if (second != rows.end())
            return second;
        return third;
    }

    SolverResult remove(const Constraint& constraint) {
        auto found = constraints.find(constraint);
        if (found == constraints.end())
            return SolverResult::unknownConstraint;
        Tag tag = found->second;
        constraints.erase(found);
        // Error weights leave the objective first, while the error symbols still stand in the
        // tableau.
        if (tag.marker.type == SymbolType::error)
            removeMarkerEffects(tag.marker, constraint.strength());
        if (tag.other.type == SymbolType::error)
            removeMarkerEffects(tag.other, constraint.strength());
        // A basic marker's row is simply dropped; otherwise the marker is pivoted into the chosen
        // row, which is then discarded.
        auto it = rows.find(tag.marker);
        if (it != rows.end()) {
            rows.erase(it);
        } else {
            auto leaving = markerLeavingRow(tag.marker);
            if (leaving != rows.end()) {
                Symbol leavingSymbol = leaving->first;
                Row row = std::move(leaving->second);
                rows.erase(leaving);
                row.solveFor(leavingSymbol, tag.marker);
                substitute(tag.marker, row);
            }
        }
        // Dropping weights or rows can make a cheaper solution reachable, so the objective is
        // minimised again.
        optimize(objective);
        return SolverResult::ok;
    }

    // The tableau was built with marker; the constraint's constant moved so that marker_old = marker_new +
    // shift. Rewriting every row in terms of the new marker keeps it exact; the dual simplex restores
    // feasibility.
    bool shiftMarker(const Symbol& marker, double shift) {
        auto it = rows.find(marker);
        if (it != rows.end()) {
            // A basic marker's value moves by -shift; a basic dummy must stay at zero, so any
            // other result fails at once.
            double value = it->second.add(-shift);
            if (marker.type == SymbolType::dummy)
                return nearZero(value);
            if (value < 0.0)
                infeasible.push_back(marker);
        } else {
            // A non-basic marker shifts each row that mentions it by shift times its coefficient;
            // external rows are never queued since those variables may be negative.
            for (auto& [s, r] : rows) {
                double c = r.coefficientFor(marker);
                if (c != 0.0 && r.add(shift * c) < 0.0 && s.type != SymbolType::external)
                    infeasible.push_back(s);
            }
        }
        return dualOptimize();
    }

    SolverResult updateConstant(const Constraint& constraint, double constant) {
        auto found = constraints.find(constraint);
        if (found == constraints.end())
            return SolverResult::unknownConstraint;
        // Example: moving x - 10 <= 0 to x - 12 <= 0 gives dk = -2, shift = -2; moving it back
        // gives dk = 2. A zero change returns before touching the tableau.
        double dk = constant - constraint.expression().constant;
        if (dk == 0.0)
            return SolverResult::ok;
        const Tag& tag = found->second;
        double shift = 0;
        switch (constraint.relation()) {
        case Relation::lessOrEqual:
            shift = dk;
            break;
        case Relation::greaterOrEqual:
            shift = -dk;
            break;
        case Relation::equal:
            // A non-required equality's marker is its plus error, added with -1, hence the flip; a
            // required one's dummy was added with +1.
            shift = constraint.isRequired() ? dk : -dk;
            break;
        }
        if (!shiftMarker(tag.marker, shift)) {
            // Infeasible (only a required constraint can be). Shifting back restores the old system exactly;
            // it is feasible, so the dual simplex finds its optimum from whatever basis the attempt left.
            infeasible.clear();
            shiftMarker(tag.marker, -shift);
            return SolverResult::unsatisfiableConstraint;
        }
        return SolverResult::ok;
    }

    static void setConstant(const Constraint& constraint, double constant);

    void updateVariables() {
        // Non-basic variables are at zero and basic ones take their row's constant.
        for (auto& [v, s] : variables) {
            auto it = rows.find(s);
            v.data_->value = it == rows.end() ? 0.0 : it->second.constant();
        }
    }
};

void Solver::Impl::setConstant(const Constraint& constraint, double constant) {
    // Called only after the tableau accepted the new constant, so the stored expression and the
    // tableau agree.
    constraint.data_->expression.constant = constant;
}

Solver::Solver() : impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;

SolverResult Solver::addConstraint(const Constraint& constraint) {
    if (constraint.isNull())
        return SolverResult::unknownConstraint;
    return impl_->add(constraint);
}

SolverResult Solver::removeConstraint(const Constraint& constraint) {
    if (constraint.isNull())
        return SolverResult::unknownConstraint;
    // A constraint that belongs to an edit variable cannot be removed here; removeEditVariable
    // removes it.
    for (auto it = impl_->edits.begin(); it != impl_->edits.end(); ++it)
        if (it->second.constraint == constraint)
            return SolverResult::unknownConstraint;
    return impl_->remove(constraint);
}

bool Solver::hasConstraint(const Constraint& constraint) const {
    return impl_->constraints.count(constraint) > 0;
}

SolverResult Solver::updateConstant(const Constraint& constraint, double constant) {
    if (constraint.isNull())
        return SolverResult::unknownConstraint;
    SolverResult result = impl_->updateConstant(constraint, constant);
    if (result == SolverResult::ok)
        Impl::setConstant(constraint, constant);
    return result;
}

SolverResult Solver::addEditVariable(const Variable& variable, double strength) {
    if (impl_->edits.count(variable))
        return SolverResult::duplicateEditVariable;
    // Edit constraints must be non-required equalities, so any suggestion can give way to required
    // constraints.
    if (strength >= strength::required)
        return SolverResult::badRequiredStrength;
    Constraint constraint(Expression(variable), Relation::equal, strength);
    impl_->add(constraint);
    // Keeps the tag and the constraint handle; suggestValue and removeEditVariable work through
    // that handle.
    impl_->edits.emplace(variable, EditInfo{impl_->constraints.at(constraint), constraint, 0});
    return SolverResult::ok;
}

SolverResult Solver::removeEditVariable(const Variable& variable) {
    auto it = impl_->edits.find(variable);
    if (it == impl_->edits.end())
        return SolverResult::unknownEditVariable;
    impl_->remove(it->second.constraint);
    impl_->edits.erase(it);
    return SolverResult::ok;
}

bool Solver::hasEditVariable(const Variable& variable) const {
    return impl_->edits.count(variable) > 0;
}

SolverResult Solver::suggestValue(const Variable& variable, double value) {
    auto it = impl_->edits.find(variable);
    if (it == impl_->edits.end())
        return SolverResult::unknownEditVariable;
    // The edit constraint is variable - value == 0: its constant is -value.
    SolverResult result = impl_->updateConstant(it->second.constraint, -value);
    if (result == SolverResult::ok)
        Impl::setConstant(it->second.constraint, -value);
    // Records the value last suggested, whatever the result.
    it->second.constant = value;
    return result;
}

void Solver::updateVariables() {
    // Variable values change only here, so callers run this after changes before reading them.
    impl_->updateVariables();
}

void Solver::reset() {
    // Drops the whole tableau and every registration; Variables keep the values last written to
    // them.
    impl_ = std::make_unique<Impl>();
}

} // namespace quorbel::ui::cassowary
