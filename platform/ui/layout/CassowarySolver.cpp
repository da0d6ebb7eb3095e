#include "platform/ui/layout/CassowarySolver.h"

#include <cmath>
#include <limits>
#include <optional>

namespace quorbel::ui::cassowary {

Expression& Expression::add(const Expression& e, double factor) {
    for (const auto& t : e.terms)
        terms.push_back({t.variable, t.coefficient * factor});
    constant += e.constant * factor;
    return *this;
}

Constraint::Constraint(Expression expression, Relation relation, double strength)
    : data_(std::make_shared<Data>()) {
    // Fold repeated variables so the tableau sees each one once.
    std::map<Variable, double> folded;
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
    data_->strength = std::fmin(std::fmax(strength, 0.0), strength::required);
}

namespace {

bool nearZero(double v) {
    return std::fabs(v) < 1e-8;
}

enum class SymbolType { invalid, external, slack, error, dummy };

struct Symbol {
    std::uint64_t id = 0;
    SymbolType type = SymbolType::invalid;
    bool valid() const { return type != SymbolType::invalid; }
    bool operator<(const Symbol& o) const { return id < o.id; }
    bool operator==(const Symbol& o) const { return id == o.id; }
};

// basic = constant + sum(coefficient * symbol); before a subject is chosen, 0 = constant + sum.
class Row {
public:
    explicit Row(double constant = 0) : constant_(constant) {}
    double constant() const { return constant_; }
    const std::map<Symbol, double>& cells() const { return cells_; }

    double add(double value) { return constant_ += value; }
    void insert(const Symbol& s, double coefficient = 1) {
        double& c = cells_[s];
        c += coefficient;
        if (nearZero(c))
            cells_.erase(s);
    }
    void insert(const Row& row, double coefficient = 1) {
        constant_ += row.constant_ * coefficient;
        for (const auto& [s, c] : row.cells_)
            insert(s, c * coefficient);
    }
    void remove(const Symbol& s) { cells_.erase(s); }
    void reverseSign() {
        constant_ = -constant_;
        for (auto& [s, c] : cells_)
            c = -c;
    }
    // Makes symbol the subject: from 0 = ... + c*symbol to symbol = ...
    void solveFor(const Symbol& symbol) {
        double coefficient = -1.0 / cells_.at(symbol);
        cells_.erase(symbol);
        constant_ *= coefficient;
        for (auto& [s, c] : cells_)
            c *= coefficient;
    }
    // From lhs = ... + c*rhs to rhs = ...
    void solveFor(const Symbol& lhs, const Symbol& rhs) {
        insert(lhs, -1.0);
        solveFor(rhs);
    }
    double coefficientFor(const Symbol& s) const {
        auto it = cells_.find(s);
        return it == cells_.end() ? 0.0 : it->second;
    }
    void substitute(const Symbol& symbol, const Row& row) {
        auto it = cells_.find(symbol);
        if (it == cells_.end())
            return;
        double coefficient = it->second;
        cells_.erase(it);
        insert(row, coefficient);
    }

private:
    std::map<Symbol, double> cells_;
    double constant_;
};

struct Tag {
    Symbol marker;
    Symbol other;
};

struct EditInfo {
    Tag tag;
    Constraint constraint;
    double constant = 0;
};

} // namespace

struct Solver::Impl {
    std::map<Constraint, Tag> constraints;
    std::map<Symbol, Row> rows;
    std::map<Variable, Symbol> variables;
    std::map<Variable, EditInfo> edits;
    std::vector<Symbol> infeasible;
    Row objective;
    std::optional<Row> artificial;
    std::uint64_t nextId = 1;

    Symbol makeSymbol(SymbolType type) { return {nextId++, type}; }

    Symbol variableSymbol(const Variable& v) {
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
            if (basic != rows.end())
                row.insert(basic->second, t.coefficient);
            else
                row.insert(s, t.coefficient);
        }
        switch (constraint.relation()) {
        case Relation::lessOrEqual:
        case Relation::greaterOrEqual: {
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
                row.insert(plus, -1.0);
                row.insert(minus, 1.0);
                objective.insert(plus, constraint.strength());
                objective.insert(minus, constraint.strength());
            } else {
                Symbol dummy = makeSymbol(SymbolType::dummy);
                tag.marker = dummy;
                row.insert(dummy);
            }
            break;
        }
        if (row.constant() < 0.0)
            row.reverseSign();
        return row;
    }

    static Symbol chooseSubject(const Row& row, const Tag& tag) {
        for (const auto& [s, c] : row.cells())
            if (s.type == SymbolType::external)
                return s;
        for (const Symbol& candidate : {tag.marker, tag.other})
            if ((candidate.type == SymbolType::slack || candidate.type == SymbolType::error) &&
                row.coefficientFor(candidate) < 0.0)
                return candidate;
        return {};
    }

    static bool allDummies(const Row& row) {
        for (const auto& [s, c] : row.cells())
            if (s.type != SymbolType::dummy)
                return false;
        return true;
    }

    void substitute(const Symbol& symbol, const Row& row) {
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
        for (const auto& [s, c] : objectiveRow.cells())
            if (s.type != SymbolType::dummy && c < 0.0)
                return s;
        return {};
    }

    std::map<Symbol, Row>::iterator leavingRow(const Symbol& entering) {
        double ratio = std::numeric_limits<double>::max();
        auto found = rows.end();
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
            if (it == rows.end() || nearZero(it->second.constant()) || it->second.constant() >= 0.0)
                continue;
            Symbol entering = dualEnteringSymbol(it->second);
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
        for (const auto& [s, c] : row.cells())
            if (s.type == SymbolType::slack || s.type == SymbolType::error)
                return s;
        return {};
    }

    // Phase one for a row without an obvious subject: minimise an artificial variable standing for it.
    bool addWithArtificialVariable(const Row& row) {
        Symbol art = makeSymbol(SymbolType::slack);
        rows.emplace(art, row);
        artificial = row;
        optimize(*artificial);
        bool success = nearZero(artificial->constant());
        artificial.reset();
        if (!success)
            return false;
        auto it = rows.find(art);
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
        for (auto& [s, r] : rows)
            r.remove(art);
        objective.remove(art);
        return true;
    }

    struct Snapshot {
        std::map<Symbol, Row> rows;
        Row objective;
        std::map<Variable, Symbol> variables;
    };

    SolverResult add(const Constraint& constraint) {
        if (constraints.count(constraint))
            return SolverResult::duplicateConstraint;
        // Only a required constraint can fail; keep what is needed to undo it.
        std::optional<Snapshot> snapshot;
        if (constraint.isRequired())
            snapshot = Snapshot{rows, objective, variables};
        Tag tag;
        Row row = createRow(constraint, tag);
        Symbol subject = chooseSubject(row, tag);
        bool ok = true;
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
            rows = std::move(snapshot->rows);
            objective = std::move(snapshot->objective);
            variables = std::move(snapshot->variables);
            infeasible.clear();
            return SolverResult::unsatisfiableConstraint;
        }
        constraints.emplace(constraint, tag);
        optimize(objective);
        return SolverResult::ok;
    }

    void removeMarkerEffects(const Symbol& marker, double strength) {
        auto it = rows.find(marker);
        if (it != rows.end())
            objective.insert(it->second, -strength);
        else
            objective.insert(marker, -strength);
    }

    std::map<Symbol, Row>::iterator markerLeavingRow(const Symbol& marker) {
        const double dmax = std::numeric_limits<double>::max();
        double r1 = dmax, r2 = dmax;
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
        if (tag.marker.type == SymbolType::error)
            removeMarkerEffects(tag.marker, constraint.strength());
        if (tag.other.type == SymbolType::error)
            removeMarkerEffects(tag.other, constraint.strength());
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
        optimize(objective);
        return SolverResult::ok;
    }

    // The tableau was built with marker; the constraint's constant moved so that marker_old = marker_new +
    // shift. Rewriting every row in terms of the new marker keeps it exact; the dual simplex restores
    // feasibility.
    bool shiftMarker(const Symbol& marker, double shift) {
        auto it = rows.find(marker);
        if (it != rows.end()) {
            double value = it->second.add(-shift);
            if (marker.type == SymbolType::dummy)
                return nearZero(value);
            if (value < 0.0)
                infeasible.push_back(marker);
        } else {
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
            shift = constraint.isRequired() ? dk : -dk;
            break;
        }
        // A required constraint can make the system infeasible; keep what is needed to undo the change.
        Snapshot snapshot{rows, objective, variables};
        if (!shiftMarker(tag.marker, shift)) {
            rows = std::move(snapshot.rows);
            objective = std::move(snapshot.objective);
            variables = std::move(snapshot.variables);
            infeasible.clear();
            return SolverResult::unsatisfiableConstraint;
        }
        return SolverResult::ok;
    }

    static void setConstant(const Constraint& constraint, double constant);

    void updateVariables() {
        for (auto& [v, s] : variables) {
            auto it = rows.find(s);
            v.data_->value = it == rows.end() ? 0.0 : it->second.constant();
        }
    }
};

void Solver::Impl::setConstant(const Constraint& constraint, double constant) {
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
    if (strength >= strength::required)
        return SolverResult::badRequiredStrength;
    Constraint constraint(Expression(variable), Relation::equal, strength);
    impl_->add(constraint);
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
    it->second.constant = value;
    return result;
}

void Solver::updateVariables() {
    impl_->updateVariables();
}

void Solver::reset() {
    impl_ = std::make_unique<Impl>();
}

} // namespace quorbel::ui::cassowary
