"""Match cards: what the game reports about a match, as one message in the game channel.

Each live tracking config posts into its own channel. A match gets one message, written by the
ostrel bot with "cs2_match" metadata when the first live round starts, edited in place while rounds
are played (only when something on the card changed; the game posts several times a second) and
turned into the final score at game over. A match the game stops reporting (quit, crash, back to
the menu, another map) ends as a final card without a result.
"""

from __future__ import annotations

import json
import sqlite3
from dataclasses import dataclass

from .records import message_json

MODES = {"competitive": "Competitive", "premier": "Premier", "scrimcomp2v2": "Wingman", "casual": "Casual",
         "deathmatch": "Deathmatch"}


@dataclass
class Match:
    message_id: str
    map: str
    card: dict


def _int(value) -> int:
    return value if isinstance(value, int) and not isinstance(value, bool) else 0


def _pretty_map(name: str) -> str:
    rest = name.removeprefix("de_")
    return rest[:1].upper() + rest[1:] if rest else name


class MatchCards:
    def __init__(self, backend):
        self.backend = backend
        self.current: dict[str, Match] = {}  # by config id

    def report(self, config: sqlite3.Row, state: dict) -> None:
        game_map = state.get("map")
        match = self.current.get(config["id"])
        if not isinstance(game_map, dict) or not isinstance(game_map.get("name"), str):
            self.abandon(config["id"])  # back in the menu
            return
        phase = game_map.get("phase")
        if match is not None and match.map != game_map["name"]:
            self.abandon(config["id"])
            match = None
        if match is None and phase not in ("live", "intermission"):
            return  # warm-up, or the end of a match never seen live
        card = self._card(state, game_map, match.card if match else {}, over=phase == "gameover")
        if match is None:
            self._post(config, game_map["name"], card)
        elif card != match.card:
            self._update(config, match, card)
        if phase == "gameover":
            self.current.pop(config["id"], None)

    def abandon(self, config_id: str) -> None:
        match = self.current.pop(config_id, None)
        if match is not None:
            card = {**match.card, "status": "over"}
            card.pop("result", None)
            self._write(match, card)

    def abandon_user(self, user_id: str) -> None:
        for row in self.backend.db.all("SELECT id FROM gsi_configs WHERE user_id = ?", (user_id,)):
            self.abandon(row["id"])

    def _card(self, state: dict, game_map: dict, previous: dict, over: bool) -> dict:
        provider = state.get("provider") if isinstance(state.get("provider"), dict) else {}
        player = state.get("player") if isinstance(state.get("player"), dict) else {}
        # While dead the game reports the teammate being watched: only the player's own block counts.
        own = bool(provider.get("steamid")) and player.get("steamid") == provider.get("steamid")
        stats = player.get("match_stats") if own and isinstance(player.get("match_stats"), dict) else None
        ct = game_map.get("team_ct") if isinstance(game_map.get("team_ct"), dict) else {}
        t = game_map.get("team_t") if isinstance(game_map.get("team_t"), dict) else {}
        wins = game_map.get("round_wins") if isinstance(game_map.get("round_wins"), dict) else {}
        mode = game_map.get("mode") if isinstance(game_map.get("mode"), str) else ""
        name = player.get("name") if own and isinstance(player.get("name"), str) else previous.get("player_name")
        card = {
            "kind": "cs2_match", "status": "over" if over else "live", "map": game_map["name"],
            "mode": MODES.get(mode, mode.title()) or None,
            "team": player.get("team") if own and player.get("team") in ("CT", "T") else previous.get("team"),
            "round": _int(game_map.get("round")), "score_ct": _int(ct.get("score")), "score_t": _int(t.get("score")),
            "player_name": name,
            "round_wins": [wins[key] for key in sorted(wins, key=lambda k: int(k) if k.isdigit() else 0)
                           if isinstance(wins[key], str)],
        }
        for key in ("kills", "deaths", "assists", "mvps"):
            card[key] = _int(stats.get(key)) if stats is not None else previous.get(key, 0)
        if over and card["team"]:
            own_score, their_score = ((card["score_ct"], card["score_t"]) if card["team"] == "CT"
                                      else (card["score_t"], card["score_ct"]))
            card["result"] = "win" if own_score > their_score else "loss" if own_score < their_score else "tie"
        return card

    def _content(self, card: dict) -> str:
        where = _pretty_map(card["map"])
        return f"Live on {where}" if card["status"] == "live" else f"Match finished on {where}"

    def _post(self, config: sqlite3.Row, map_name: str, card: dict) -> None:
        from .community import insert_message
        from .routes_messages import publish_new_message  # imports the demo, which imports the game room

        db = self.backend.db
        bot = db.scalar("SELECT id FROM users WHERE username = 'ostrel' AND is_bot = 1")
        if bot is None:
            return
        row = insert_message(db, config["channel_id"], bot, self._content(card), metadata=card)
        publish_new_message(self.backend, row)
        self.current[config["id"]] = Match(row["id"], map_name, card)

    def _update(self, config: sqlite3.Row, match: Match, card: dict) -> None:
        if not self._write(match, card):
            # Someone deleted the card: the rest of the match gets a new one.
            self.current.pop(config["id"], None)
            self._post(config, match.map, card)

    def _write(self, match: Match, card: dict) -> bool:
        db = self.backend.db
        changed = db.run("UPDATE messages SET content = ?, metadata = ? WHERE id = ?",
                         (self._content(card), json.dumps(card), match.message_id)).rowcount
        if not changed:
            return False
        match.card = card
        row = db.one("SELECT * FROM messages WHERE id = ?", (match.message_id,))
        self.backend.hub.broadcast(f"channel:{row['channel_id']}", "message_updated", message_json(db, row))
        return True
