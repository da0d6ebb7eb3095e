#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::ui::cassowary {

// A solver variable: a shared handle, so copies name the same unknown.
class Variable {
public:
    Variable() : data_(std::make_shared<Data>()) {}
    explicit Variable(std::string name) : data_(std::make_shared<Data>()) { data_->name = std::move(name); }
    double value() const { return data_->value; }
    const std::string& name() const { return data_->name; }
    // Stable while any copy of the handle lives.
    const void* identity() const { return data_.get(); }
    bool operator==(const Variable& o) const { return data_ == o.data_; }
    bool operator<(const Variable& o) const { return data_ < o.data_; }

private:
    friend class Solver;
    struct Data {
        std::string name;
        double value = 0;
    };
    std::shared_ptr<Data> data_;
};

struct Term {
    Variable variable;
    double coefficient = 1;
};

// sum(coefficient * variable) + constant
struct Expression {
    std::vector<Term> terms;
    double constant = 0;

    Expression() = default;
    Expression(double c) : constant(c) {}
    Expression(const Variable& v) : terms{{v, 1}} {}
    Expression& add(const Variable& v, double coefficient) {
        terms.push_back({v, coefficient});
        return *this;
    }
    Expression& add(const Expression& e, double factor = 1);
};

enum class Relation { lessOrEqual, equal, greaterOrEqual };

// Weights of non-required constraints; anything at or above required must hold.
namespace strength {
inline constexpr double required = 1e9;
inline constexpr double strong = 1e6;
inline constexpr double medium = 1e3;
inline constexpr double weak = 1;
} // namespace strength

// expression <relation> 0 at a strength. A shared handle: the solver identifies constraints by it.
class Constraint {
public:
    Constraint() = default;
    Constraint(Expression expression, Relation relation, double strength = strength::required);
    const Expression& expression() const { return data_->expression; }
    Relation relation() const { return data_->relation; }
    double strength() const { return data_->strength; }
    bool isRequired() const { return data_->strength >= strength::required; }
    bool isNull() const { return !data_; }
    bool operator<(const Constraint& o) const { return data_ < o.data_; }
    bool operator==(const Constraint& o) const { return data_ == o.data_; }

private:
    friend class Solver;
    struct Data {
        Expression expression;
        Relation relation = Relation::equal;
        double strength = strength::required;
    };
    std::shared_ptr<Data> data_;
};

enum class SolverResult {
    ok,
    duplicateConstraint,     // the same handle is already in the solver
    unknownConstraint,       // not in the solver
    unsatisfiableConstraint, // a required constraint contradicts the required ones present
    duplicateEditVariable,
    unknownEditVariable,
    badRequiredStrength, // edit variables cannot be required
};

// The incremental Cassowary simplex solver: constraints are added and removed one at a time, the tableau is
// re-optimised with the primal simplex, and constant changes (edit variables, updateConstant) with the dual
// simplex, so a small change costs a few pivots instead of a fresh solve.
class Solver {
public:
    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // On unsatisfiableConstraint the solver is left as it was.
    SolverResult addConstraint(const Constraint& constraint);
    SolverResult removeConstraint(const Constraint& constraint);
    bool hasConstraint(const Constraint& constraint) const;

    // Changes the constant of a constraint already in the solver, re-solving incrementally.
    SolverResult updateConstant(const Constraint& constraint, double constant);

    SolverResult addEditVariable(const Variable& variable, double strength);
    SolverResult removeEditVariable(const Variable& variable);
    bool hasEditVariable(const Variable& variable) const;
    SolverResult suggestValue(const Variable& variable, double value);

    // Writes the solution into the variables' values.
    void updateVariables();

    void reset();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::ui::cassowary
