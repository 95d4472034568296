/*
 * Shows one child object out of eight, picked by the obstacle value. Start applies the value set
 * by the content, and the registered SetObstacle operation applies it again after a change.
 */
#include "run/obstacle_script.h"

#include "platform/resources.h"

using platform::field;

// Names stand in the order of the enum's values, Hammer 0 to Move 7; keep the two in step.
BRAVADA_ENUM(ObstacleScript::Obstacle, "Hammer", "Sweeper", "Static", "Swing", "Saw", "Schranke", "Spikes",
             "Move")
BRAVADA_COMPONENT(ObstacleScript, field("obstacle", &ObstacleScript::obstacle),
                  field("objHammer", &ObstacleScript::objHammer),
                  field("objSweeper", &ObstacleScript::objSweeper),
                  field("objStatic", &ObstacleScript::objStatic),
                  field("objSwing", &ObstacleScript::objSwing), field("objSaw", &ObstacleScript::objSaw),
                  field("objSchranke", &ObstacleScript::objSchranke),
                  field("objSpike", &ObstacleScript::objSpike), field("objMove", &ObstacleScript::objMove),
                  platform::operation("SetObstacle", &ObstacleScript::SetObstacle));

void ObstacleScript::Start() {
    SetObstacle();
}

void ObstacleScript::SetObstacle() {
    const std::pair<Obstacle, platform::GameObject*> kinds[] = {
        {Obstacle::Hammer, objHammer.get()}, {Obstacle::Sweeper, objSweeper.get()},
        {Obstacle::Static, objStatic.get()}, {Obstacle::Swing, objSwing.get()},
        {Obstacle::Saw, objSaw.get()},       {Obstacle::Schranke, objSchranke.get()},
        {Obstacle::Spikes, objSpike.get()},  {Obstacle::Move, objMove.get()},
    };
    // With Saw chosen, objSaw is activated and the rest deactivated. An unset reference is
    // skipped, so a kind without its object shows nothing.
    for (const auto& [kind, obj] : kinds)
        if (obj) obj->SetActive(kind == obstacle);
}
