#pragma once
// Gnawfield's own creatures.

#include "agrunt.h"
#include "apache.h"
#include "headcrab.h"

// The crawling hand and the chicken are headcrabs of another look, health,
// turning and voice; both count as class 7.

// The crawling hand: silent but for its leap and bite.
class CBrennHand : public CHeadCrab {
 public:
  void Spawn() override;
  void Precache() override;
  int Classify() override { return CLASS_ALIEN_MONSTER; }
  void SetYawSpeed() override;
  void DeathSound() override {}
  void AlertSound() override {}
  void IdleSound() override {}
  void PainSound() override {}
  void AttackSound() override;
  void StartAttackSound() override {}
  void BiteSound() override;
  float GetDamageAmount() override;
};

class CBrennChicken : public CHeadCrab {
 public:
  void Spawn() override;
  void Precache() override;
  int Classify() override { return CLASS_ALIEN_MONSTER; }
  void SetYawSpeed() override;
  void DeathSound() override;
  void AlertSound() override;
  void IdleSound() override;
  void PainSound() override;
  void AttackSound() override;
  void StartAttackSound() override;
  void BiteSound() override;
};

// The boss gunship: the attack helicopter with its own model, twice the
// health, a gun mount turned a quarter turn and a slower gun of lighter
// bullets.
class CBrennBoss : public CApache {
 public:
  void Spawn() override;
  void Precache() override;
  int FireGun() override;
};

// The cyber Dovrik: a human-sized boss on the alien grunt's squad AI with six
// times its health, eyes all around and red blood; it fires hornets on events
// of its own and has one punch, which throws a player forward.
class CBrennCyberDovrik : public CAGrunt {
 public:
  void Spawn() override;
  void Precache() override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  void DeathSound() override;
  void AlertSound() override;
  void IdleSound() override {}
  void PainSound() override;
  void AttackSound() override;
};

// The model index of the cyber Dovrik's muzzle flash.
extern int iDovrikMuzzleFlash;
