/*
 * Runs script lines against a small scene and checks both their effect on the engine and the
 * wording of their failures. A line goes through ScriptRunner::execute, which finds its target by
 * path, tag, type or reference and throws ScriptError when an expectation or command fails.
 * Waiting lines move the engine on through the frame callback given to the runner, so a test never
 * has to run frames itself. The tokenizer is tested apart, without an engine.
 */
#include <gtest/gtest.h>

#include "platform/app/script_runner.h"
#include "platform/scene/scene_manager.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// The target of the script lines: a number, a vector, two kinds of reference, a list and an
// action. Scripts use the names given in describe, so noMoney is reached as no_money.
struct Wallet : Component {
    int money = 100;
    Vec3 home{1, 2, 3};
    Ref<SceneObject> noMoney;
    Ref<Wallet> partner;
    std::vector<int> cars{0, 1};
    void AddMoney(int n) { money += n; }
    static void describe(TypeBuilder<Wallet>& t) {
        t.field("money", &Wallet::money).field("home", &Wallet::home).field("no_money", &Wallet::noMoney);
        t.field("partner", &Wallet::partner)
            .field("cars", &Wallet::cars)
            .action("AddMoney", &Wallet::AddMoney);
    }
};

class ScriptRunnerTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Wallet must be registered before lines such as type:Wallet run, since scripts look
        // components up by registered name.
        Registry::instance().add<Wallet>("Wallet");
        SceneObject& player = engine().createObject("Player");
        player.tag = "Player";
        wallet = &player.addComponent<Wallet>();
        SceneObject& canvas = engine().createObject("Canvas");
        // The last argument creates the object inactive, which the "expect inactive" lines rely
        // on.
        notice = &engine().createObject("NoMoney", &canvas.transform(), false);
        wallet->noMoney = Ref<SceneObject>(notice);
        SceneObject& bank = engine().createObject("Bank");
        wallet->partner = Ref<Wallet>(&bank.addComponent<Wallet>());
        // A value other than the player's 100 shows which wallet a line reached.
        wallet->partner->money = 7;
        // A wait in a script calls this back for each frame it needs, at a fixed 1/60 s, so
        // waiting takes no real time.
        runner = std::make_unique<ScriptRunner>(engine(), [this] { engine().runFrame(1.0f / 60); });
    }
    void run(const std::string& line) { runner->execute(line); }
    // Returns the error text of a line that fails, or an empty string when it succeeds, so a
    // missing failure shows up as text not found.
    std::string failure(const std::string& line) {
        try {
            runner->execute(line);
        } catch (const ScriptError& e) {
            return e.what();
        }
        return "";
    }
    Wallet* wallet = nullptr;
    SceneObject* notice = nullptr;
    std::unique_ptr<ScriptRunner> runner;
};

TEST_F(ScriptRunnerTest, AddressesByPathTagTypeAndThroughReferences) {
    run("expect Player:Wallet.money == 100");
    run("expect tag:Player:Wallet.money >= 100");
    // Two wallets exist; finding 100 and not 7 shows that the type lookup picks the player's.
    run("expect type:Wallet.money == 100");
    // The operator ~= allows a small difference: 3.001 passes for 3.
    run("expect Player:Wallet.home ~= [1, 2, 3.001]");
    run("expect Player:Wallet.home.y == 2");
    run("expect Player:Wallet.cars[1] == 1");
    run("expect Player:Wallet.partner.money == 7");
    run("expect inactive type:Wallet.no_money");
    run("expect inactive Canvas/NoMoney");
    run("call Canvas/NoMoney.SetActive true");
    run("expect active type:Wallet.no_money");
    // A component found by type leads to its object's other components.
    run("set type:Wallet:Transform.position [4, 5, 6]");
    EXPECT_EQ(engine().find("Player")->transform().position(), Vec3(4, 5, 6));
    run("expect type:Wallet:Wallet.money == 100");
}

TEST_F(ScriptRunnerTest, SetsFieldsAndCallsActions) {
    run("set Player:Wallet.money 1500");
    run("set Player:Wallet.home.x 9");
    run("call Player:Wallet.AddMoney 25");
    run("call Player:Wallet.partner.AddMoney 3");
    // 1500 was set and 25 added; the partner's 7 grew by 3 through the reference.
    EXPECT_EQ(wallet->money, 1525);
    EXPECT_EQ(wallet->home, Vec3(9, 2, 3));
    EXPECT_EQ(wallet->partner->money, 10);
    run("set static Time.timeScale 0");
    EXPECT_EQ(engine().time().timeScale, 0);
    run("memory 1024");
    EXPECT_EQ(engine().device().memoryMB(), 1024);
}

TEST_F(ScriptRunnerTest, WaitsInSimulatedFramesEvenWhenPaused) {
    engine().time().timeScale = 0;
    run("wait 0.5");
    // Half a second at 60 frames a second is 30 frames, counted although game time stands still.
    EXPECT_EQ(engine().time().frameCount, 30);
    wallet->invoke("AddMoney", 0.1f);  // frozen: never due while paused
    // The wait gives up after 0.2 s of simulated time, because the delayed AddMoney cannot come
    // due and money stays at 100.
    EXPECT_NE(failure("wait until Player:Wallet.money == 101 within 0.2").find("not within 0.2 s"),
              std::string::npos);
}

TEST_F(ScriptRunnerTest, FailuresSayWhatWasFound) {
    struct Case {
        std::string line, mentions;
    };
    // The huge waits, the 20-digit index and the 100000 nested brackets must end as ordinary
    // script errors, not as an endless run, a number overflow or an exhausted stack.
    for (auto& c : std::vector<Case>{
             {"expect Player:Wallet.money == 5", "found 100"},
             {"expect Nobody:Wallet.money == 5", "no object \"Nobody\""},
             {"expect Player:Purse.money == 5", "unknown component type \"Purse\""},
             {"expect Player:Wallet.cash == 5", "no field \"cash\""},
             {"expect active Canvas/NoMoney", "inactive"},
             {"expect log contains \"Achiev gotten\"", "no line"},
             {"call Player:Wallet.Vanish", "no action \"Vanish\""},
             {"fly away", "unknown command \"fly\""},
             {"memory 0", "memory needs a positive whole number"},
             {"memory lots", "memory needs a positive whole number"},
             {"expect static Time.nothing == 1", "no static"},
             {"expect static Time. == 1", "a static is written Class.field, got Time."},
             {"wait 1e300", "wait needs seconds from 0 to 86400, got 1e300"},
             {"wait until Player:Wallet.money == 5 within 1e300", "within needs seconds"},
             {"expect Player:Wallet.cars[99999999999999999999] == 1", "no \"99999999999999999999\""},
             {"set Player:Wallet.cars " + std::string(100000, '[') + std::string(100000, ']'),
              "nested deeper than 128 levels"}}) {
        EXPECT_NE(failure(c.line).find(c.mentions), std::string::npos) << c.line << " -> " << failure(c.line);
    }
}

TEST(ScriptTokens, QuotesBracketsAndComments) {
    auto t = tokenizeScriptLine(R"(expect Player:Transform.position ~= [-737.65, 20.58, 229.37]  # home)");
    // The bracketed list stays one token despite its spaces, and the text from # on is dropped,
    // which leaves four.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[3].value(), Json::parse("[-737.65, 20.58, 229.37]"));
    t = tokenizeScriptLine(R"(tap "Canvas/Main Menu/Play")");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].text, "Canvas/Main Menu/Play");
    // A quoted word has a JSON string as its value, so it can be compared with a field directly.
    EXPECT_EQ(tokenizeScriptLine("expect scene == \"City\"")[3].value(), Json("City"));
}

}  // namespace
