// Told after every change of the player's coins (the screens that show a coin counter).
#pragma once

class CoinListener {
public:
    virtual ~CoinListener() = default;
    virtual void onCoinChange() = 0;
};
