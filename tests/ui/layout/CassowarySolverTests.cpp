/*
 * Tests the Cassowary solver through its public calls: a constraint is an expression (coefficient
 * times variable terms plus a constant) compared with zero under a strength, added to or removed
 * from a Solver, and a variable's value() is read only after updateVariables. The tests cover
 * required constraints beating weaker wishes, refused additions leaving the solver as it was,
 * duplicate objects versus equal copies, edit variables whose suggestions are clamped by required
 * bounds, and updateConstant checked against a solver built fresh. The last test replays seeded
 * random edit sequences and compares every acceptance with a fresh solver. Each test makes its own
 * Solver and Variables, so no state crosses tests.
 */
#include "platform/ui/layout/CassowarySolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quorbel::ui::cassowary {
namespace {

// a*x + b*y + c <relation> 0 helpers
Constraint eq(Expression e, double s = strength::required) {
    return Constraint(std::move(e), Relation::equal, s);
}
Constraint le(Expression e, double s = strength::required) {
    return Constraint(std::move(e), Relation::lessOrEqual, s);
}
Constraint ge(Expression e, double s = strength::required) {
    return Constraint(std::move(e), Relation::greaterOrEqual, s);
}
// Adds each term to a constant, so expr({{x, 1}}, -10) is x - 10 and ge of it means x >= 10.
Expression expr(std::initializer_list<Term> terms, double constant) {
    Expression e(constant);
    for (const auto& t : terms)
        e.add(t.variable, t.coefficient);
    return e;
}

TEST(CassowarySolver, SolvesEqualitiesAndInequalitiesWithStrengths) {
    Variable left("left"), width("width"), right("right");
    Solver solver;
    // right == left + width, left == 10, width >= 50, width == 30 (weak), right <= 200
    ASSERT_EQ(solver.addConstraint(eq(expr({{right, 1}, {left, -1}, {width, -1}}, 0))), SolverResult::ok);
    ASSERT_EQ(solver.addConstraint(eq(expr({{left, 1}}, -10))), SolverResult::ok);
    ASSERT_EQ(solver.addConstraint(ge(expr({{width, 1}}, -50))), SolverResult::ok);
    ASSERT_EQ(solver.addConstraint(eq(expr({{width, 1}}, -30), strength::weak)), SolverResult::ok);
    ASSERT_EQ(solver.addConstraint(le(expr({{right, 1}}, -200))), SolverResult::ok);
    // Each test calls updateVariables after its changes and before reading value().
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(left.value(), 10);
    EXPECT_DOUBLE_EQ(width.value(), 50); // the weak wish loses to the required minimum
    EXPECT_DOUBLE_EQ(right.value(), 60);

    // A stronger wish now pulls the width up to the required maximum.
    Constraint wide = eq(expr({{width, 1}}, -500), strength::strong);
    ASSERT_EQ(solver.addConstraint(wide), SolverResult::ok);
    solver.updateVariables();
    // With left == 10 and right <= 200 required, width can be at most 190, so the strong wish for
    // 500 stops there. Removing it leaves the weak 30 below the required 50, and the width falls
    // back to 50.
    EXPECT_DOUBLE_EQ(width.value(), 190);
    ASSERT_EQ(solver.removeConstraint(wide), SolverResult::ok);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(width.value(), 50);
}

TEST(CassowarySolver, UnsatisfiableRequiredConstraintLeavesSolverIntact) {
    Variable x("x");
    Solver solver;
    ASSERT_EQ(solver.addConstraint(ge(expr({{x, 1}}, -10))), SolverResult::ok);
    // x <= 5 contradicts the required x >= 10 already held.
    Constraint impossible = le(expr({{x, 1}}, -5));
    EXPECT_EQ(solver.addConstraint(impossible), SolverResult::unsatisfiableConstraint);
    EXPECT_FALSE(solver.hasConstraint(impossible));
    // After the refusal x == 3 is still refused, and a medium x == 40 lands at 40, which shows the
    // solver kept x >= 10 and took in nothing from the refused constraint.
    EXPECT_EQ(solver.addConstraint(eq(expr({{x, 1}}, -3))), SolverResult::unsatisfiableConstraint);
    ASSERT_EQ(solver.addConstraint(eq(expr({{x, 1}}, -40), strength::medium)), SolverResult::ok);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 40);
    // A constraint that was refused was never held, so removing it is reported as unknown.
    EXPECT_EQ(solver.removeConstraint(impossible), SolverResult::unknownConstraint);
}

TEST(CassowarySolver, DuplicateConstraintsSolveConsistently) {
    Variable x("x"), y("y");
    Solver solver;
    // x - y - 12 == 0, that is x == y + 12.
    Constraint a = eq(expr({{x, 1}, {y, -1}}, -12));
    ASSERT_EQ(solver.addConstraint(a), SolverResult::ok);
    // Adding the same object twice is refused, while a separate constraint with equal terms is
    // accepted.
    EXPECT_EQ(solver.addConstraint(a), SolverResult::duplicateConstraint);
    // An identical but separate constraint is redundant, not contradictory.
    Constraint twin = eq(expr({{x, 1}, {y, -1}}, -12));
    ASSERT_EQ(solver.addConstraint(twin), SolverResult::ok);
    Constraint twinInequality = ge(expr({{y, 1}}, -4));
    ASSERT_EQ(solver.addConstraint(twinInequality), SolverResult::ok);
    ASSERT_EQ(solver.addConstraint(ge(expr({{y, 1}}, -4))), SolverResult::ok);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value() - y.value(), 12);
    // Removing one copy keeps the other in force.
    ASSERT_EQ(solver.removeConstraint(a), SolverResult::ok);
    // The twin still holds x == y + 12, so the weak y == 100 gives x == 112.
    ASSERT_EQ(solver.addConstraint(eq(expr({{y, 1}}, -100), strength::weak)), SolverResult::ok);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(y.value(), 100);
    EXPECT_DOUBLE_EQ(x.value(), 112);
}

TEST(CassowarySolver, EditVariableFollowsSuggestionsWithinRequiredBounds) {
    Variable x("x"), mid("mid");
    Solver solver;
    // mid == x / 2, 0 <= x <= 100
    ASSERT_EQ(solver.addConstraint(eq(expr({{mid, 2}, {x, -1}}, 0))), SolverResult::ok);
    ASSERT_EQ(solver.addConstraint(ge(expr({{x, 1}}, 0))), SolverResult::ok);
    ASSERT_EQ(solver.addConstraint(le(expr({{x, 1}}, -100))), SolverResult::ok);
    ASSERT_EQ(solver.addEditVariable(x, strength::strong), SolverResult::ok);
    EXPECT_EQ(solver.addEditVariable(x, strength::strong), SolverResult::duplicateEditVariable);
    // An edit variable must take a strength below required.
    EXPECT_EQ(solver.addEditVariable(mid, strength::required), SolverResult::badRequiredStrength);
    struct Case {
        double suggested, x;
    };
    // Suggestions outside [0, 100] are clamped by the required bounds: 250 gives 100 and -7 gives
    // 0, and mid follows at half.
    for (Case c : {Case{30, 30}, Case{250, 100}, Case{-7, 0}, Case{64, 64}}) {
        ASSERT_EQ(solver.suggestValue(x, c.suggested), SolverResult::ok);
        solver.updateVariables();
        EXPECT_DOUBLE_EQ(x.value(), c.x) << c.suggested;
        EXPECT_DOUBLE_EQ(mid.value(), c.x / 2) << c.suggested;
    }
    // mid is constrained but was never added as an edit variable.
    EXPECT_EQ(solver.suggestValue(mid, 1), SolverResult::unknownEditVariable);
    ASSERT_EQ(solver.removeEditVariable(x), SolverResult::ok);
    EXPECT_FALSE(solver.hasEditVariable(x));
}

// Changing a constant in place must give what a fresh solver gives for the changed system, for every kind of
// constraint and whether its marker is basic or not.
TEST(CassowarySolver, UpdateConstantMatchesFreshSolve) {
    struct Case {
        const char* name;
        Relation relation;
        double strength;
        double from, to;
    };
    const Case cases[] = {
        {"required equality", Relation::equal, strength::required, 10, 35},
        {"weak equality", Relation::equal, strength::medium, 10, -20},
        {"required at-least tightening", Relation::greaterOrEqual, strength::required, 10, 70},
        {"required at-least loosening", Relation::greaterOrEqual, strength::required, 70, 5},
        {"required at-most", Relation::lessOrEqual, strength::required, 90, 15},
        {"strong at-most", Relation::lessOrEqual, strength::strong, 90, 15},
    };
    for (const Case& c : cases) {
        auto build = [&](Solver& solver, Variable& x, Variable& y, double constant) {
            // x in [0, 100], y == x + 5, x wants 50 weakly; the constraint under test is x <rel> constant.
            solver.addConstraint(ge(expr({{x, 1}}, 0)));
            solver.addConstraint(le(expr({{x, 1}}, -100)));
            solver.addConstraint(eq(expr({{y, 1}, {x, -1}}, -5)));
            solver.addConstraint(eq(expr({{x, 1}}, -50), strength::weak));
            // The expression is x - constant, so the bound appears negated as the constant.
            Constraint tested(expr({{x, 1}}, -constant), c.relation, c.strength);
            solver.addConstraint(tested);
            return tested;
        };
        Variable x1, y1, x2, y2;
        Solver incremental, fresh;
        Constraint tested = build(incremental, x1, y1, c.from);
        // The new constant is passed negated for the same reason, e.g. a bound of 35 becomes -35,
        // and the constraint object reports it afterwards.
        ASSERT_EQ(incremental.updateConstant(tested, -c.to), SolverResult::ok) << c.name;
        EXPECT_DOUBLE_EQ(tested.expression().constant, -c.to) << c.name;
        build(fresh, x2, y2, c.to);
        incremental.updateVariables();
        fresh.updateVariables();
        // Both solvers hold the same system at this point, so x and y must agree within rounding.
        EXPECT_NEAR(x1.value(), x2.value(), 1e-9) << c.name;
        EXPECT_NEAR(y1.value(), y2.value(), 1e-9) << c.name;
    }
}

TEST(CassowarySolver, InfeasibleConstantChangeIsRefusedAndUndone) {
    Variable x("x");
    Solver solver;
    ASSERT_EQ(solver.addConstraint(le(expr({{x, 1}}, -100))), SolverResult::ok);
    Constraint floor = ge(expr({{x, 1}}, -10));
    ASSERT_EQ(solver.addConstraint(floor), SolverResult::ok);
    ASSERT_EQ(solver.addConstraint(eq(expr({{x, 1}}, 0), strength::weak)), SolverResult::ok);
    // x >= 150 cannot hold beside the required x <= 100, so the change is refused and the constant
    // stays -10. The weak x == 0 then keeps x at the floor of 10.
    EXPECT_EQ(solver.updateConstant(floor, -150), SolverResult::unsatisfiableConstraint);
    EXPECT_DOUBLE_EQ(floor.expression().constant, -10);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 10);
    // x >= 60 fits under 100, so x moves up to the new floor.
    ASSERT_EQ(solver.updateConstant(floor, -60), SolverResult::ok);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 60);
}

} // namespace
} // namespace quorbel::ui::cassowary

namespace quorbel::ui::cassowary {
namespace {

// Random sequences of additions, removals and constant changes, refused ones included: after every step the
// required constraints hold, and a fresh solver given the same constraints agrees on what can be added.
TEST(CassowarySolver, RandomEditSequencesKeepRequiredConstraintsAndAgreeWithAFreshSolver) {
    // A fixed seed makes every round replay the same sequence.
    std::mt19937 random(20261214);
    // Gives an integer from 0 to n - 1.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 20; ++round) {
        std::vector<Variable> variables(5);
        Solver solver;
        std::vector<Constraint> held;
        for (auto& v : variables) // keeps every variable bounded so the problem stays well posed
            solver.addConstraint(Constraint(Expression(v), Relation::equal, strength::weak));
        auto randomConstraint = [&](double constant) {
            Expression e(constant);
            // Between one and three terms, each with a coefficient from -2 to 2, so a variable may
            // repeat and a coefficient may be zero.
            for (int t = 0, n = 1 + pick(3); t < n; ++t)
                e.add(variables[pick(5)], static_cast<double>(pick(5) - 2));
            // Required appears twice, so about half of the drawn constraints are required.
            const double strengths[] = {strength::required, strength::required, strength::strong,
                                        strength::medium};
            return Constraint(e, static_cast<Relation>(pick(3)), strengths[pick(4)]);
        };
        // Evaluates constant plus coefficient times value and checks the relation within 1e-6 to
        // allow for rounding in the solve.
        auto holds = [](const Constraint& c) {
            double value = c.expression().constant;
            for (const auto& t : c.expression().terms)
                value += t.coefficient * t.variable.value();
            switch (c.relation()) {
            case Relation::lessOrEqual:
                return value <= 1e-6;
            case Relation::greaterOrEqual:
                return value >= -1e-6;
            case Relation::equal:
                break;
            }
            return std::fabs(value) <= 1e-6;
        };
        // Rebuilds the weak anchors and every held constraint in a fresh solver, each of which
        // must still be accepted, then asks whether the extra one would be.
        auto freshAccepts = [&](const Constraint& extra) {
            Solver fresh;
            for (auto& v : variables)
                fresh.addConstraint(Constraint(Expression(v), Relation::equal, strength::weak));
            for (const auto& c : held)
                EXPECT_EQ(fresh.addConstraint(c), SolverResult::ok);
            return fresh.addConstraint(extra) == SolverResult::ok;
        };
        for (int step = 0; step < 40; ++step) {
            // Codes 0 to 2 add (three in five), 3 removes and 4 changes a constant; with nothing
            // held only an addition can be made.
            const int op = held.empty() ? 0 : pick(5);
            if (op <= 2) {
                Constraint c = randomConstraint(static_cast<double>(pick(201) - 100));
                bool fresh = freshAccepts(c);
                SolverResult result = solver.addConstraint(c);
                // The incremental solver must accept exactly what a fresh solver with the same
                // held set accepts.
                ASSERT_EQ(result == SolverResult::ok, fresh) << "round " << round << " step " << step;
                if (result == SolverResult::ok)
                    held.push_back(c);
            } else if (op == 3) {
                const int index = pick(static_cast<int>(held.size()));
                ASSERT_EQ(solver.removeConstraint(held[index]), SolverResult::ok);
                held.erase(held.begin() + index);
            } else {
                // A reference into held, so the entry itself is the one updated.
                Constraint& c = held[pick(static_cast<int>(held.size()))];
                const double before = c.expression().constant;
                const double after = static_cast<double>(pick(201) - 100);
                // Unlike the earlier test, the drawn value is passed directly as the new constant.
                SolverResult result = solver.updateConstant(c, after);
                if (result != SolverResult::ok) {
                    // Only a required constraint may be refused, and a refusal must leave its
                    // constant unchanged.
                    ASSERT_TRUE(c.isRequired());
                    ASSERT_EQ(c.expression().constant, before);
                }
            }
            solver.updateVariables();
            // Only required constraints are checked, since weaker ones may be given up to satisfy
            // them.
            for (const auto& c : held) {
                if (c.isRequired()) {
                    ASSERT_TRUE(holds(c)) << "round " << round << " step " << step;
                }
            }
        }
    }
}

} // namespace
} // namespace quorbel::ui::cassowary
