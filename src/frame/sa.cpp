// The flow's part of the template's services: a level's start and end.
#include "state/sa.h"

#include "frame/flow.h"
#include "frame/game_script.h"
#include "level_end/end_script.h"
#include "run/tutorial_script.h"
#include "services/analytics_script.h"
#include "state/values.h"

namespace StandardAssets {

void SA::StartGame() {
    if (TutorialScript* t = TutorialScript::scr.get()) t->StartTutorial(TutorialScript::Tutorial::None);
    AnalyticsScript::level_start();  // raises allLevels and saves
    if (GameScript* g = GameScript::scr.get()) g->StartGame();
    if (EndScript* e = EndScript::scr.get()) e->SetUp();
    Hide::CheckFirstStart();
    Hide::isGame = true;
}

void SA::End(bool levelWin, float delay) {
    Hide::isGame = false;
    Values::levelCompleted = levelWin;
    if (GameScript* g = GameScript::scr.get()) g->End(delay);
    SendEvents(EventType::LevelFinish, 0);
}

}  // namespace StandardAssets
