// SPDX-License-Identifier: GPL-2.0-or-later
// The results screen's texts and the opponents' comments (see the header).
#include "tools/sampledata/results_texts.h"

#include <array>
#include <cstdint>

namespace {

// One opponent's comments: openings, remarks and closings after a race the
// player won ("d"), the line when neither had a result ("d4a"), and
// openings, remarks (a, b: the player did not finish; c, d: finished
// behind) and closings after a race the opponent won ("v").
struct opponent_comments {
    // d1, d2 and d3 are the openings, remarks and closings after a player win. Their sizes (3, 4,
    // 3) fix how many ids opponent_comment_entries makes for each.
    std::array<const char*, 3> d1;
    std::array<const char*, 4> d2;
    std::array<const char*, 3> d3;
    const char* d4;
    // v1, v2 and v3 are the same three groups after an opponent win. In v2, entries 0 and 1 are
    // for a player who did not finish, and entries 2 and 3 for one who finished behind.
    std::array<const char*, 3> v1;
    std::array<const char*, 4> v2;
    std::array<const char*, 3> v3;
    // These are digit strings, one digit per picture shown. They are stored as text and become the
    // "lose" and "winn" entries through text_entry.
    const char* lose_frames;
    const char* win_frames;
};

// There is one record per opponent, in opponent order: index 0 is opponent 1. Callers pick a
// record with (number - 1) % 6.
const opponent_comments comments[6] = {
    // 1: Bea, steady and careful.
    {{"Well driven.", "You were quicker today.", "That was a clean race."},
     {"I kept it safe and you did not.", "You took the risks I never take.",
      "I braked where you did not, and you got away.", "Steady was not fast enough this time."},
     {"Next time I will be just as careful.", "Let us race again soon.", "Mind the pond on the way home."},
     "Neither of us made it. A quiet day on the track.",
     {"There we are.", "Slow and steady.", "Nothing fancy, but it works."},
     {"You have to reach the line to win.", "The car stayed behind, and so did you.",
      "You were close, but close does not count.", "A little more care and you would have had me."},
     {"Try braking before the corners.", "Come back when you are ready.", "I will keep the seat warm."},
     "1213121", "12341234"},
    // 2: Ulf, slow and knows it.
    {{"Oh. You won.", "Well, that figures.", "I saw you go by. Twice, I think."},
     {"My car was tired today.", "I was enjoying the view.", "The straights were long, so long.",
      "I was saving my tyres for the next race."},
     {"I will get a faster car one day.", "At least I finished.", "Do not tell my mother."},
     "We both stopped. Perhaps it is the track.",
     {"I won? I won!", "Look at that, me first.", "Nobody will believe this."},
     {"You did not finish? Lucky me.", "You parked it early. Thank you.",
      "Even I was quicker than you today.", "You were slower than me. That is hard to do."},
     {"Can I have that in writing?", "I will frame this result.", "Let us not race again, ever."},
     "1312131", "2424242"},
    // 3: Mira, brakes late and hopes.
    {{"Not bad at all.", "You had the better day.", "You drove like you meant it."},
     {"I braked too late at the bridge.", "I hoped the corner would wait for me.",
      "The barrier found me before the line did.", "I went in hot and came out slow."},
     {"I will brake even later next time.", "Again. Right now.", "Hope is a fine way to drive."},
     "Both of us out. I blame the corners.",
     {"Late brakes, early finish!", "Hoped for the best, got it.", "Ha! Into the corner and out ahead."},
     {"You did not finish. I did.", "The track won, and then I did.",
      "You braked early. I braked late. I won.", "You were careful. Careful is slow."},
     {"Hope to see you on the grid.", "Brake later, it is more fun.", "See you at the next corner."},
     "1213141", "1234321"},
    // 4: Tavo, learned on a farm track.
    {{"Good driving, friend.", "You were faster on the tarmac.", "Well, you beat me fair."},
     {"Too many bends for a farm boy.", "I miss my gravel roads.", "The tractor never went this fast.",
      "I looked for the cows and lost the line."},
     {"Come to the farm and race me there.", "I will practise on the field.", "Good harvest to you."},
     "We both got stuck. Like the mud at home.",
     {"Farm roads make good drivers.", "Just like ploughing a field.", "Straight furrows win races."},
     {"You left the road. I know that feeling.", "You stopped early. Hungry?",
      "You were quick, but the farm is quicker.", "Not bad. Now try it in the rain."},
     {"Drop by the farm some time.", "I have fields to see to.", "Mind the potholes."},
     "1121312", "2141214"},
    // 5: Ines, knows every line.
    {{"That was well judged.", "You found a good line.", "You earned that one."},
     {"My line was right, my car was not.", "I missed one apex, and that was all.",
      "You took the inside at the split. Clever.", "I will study this lap tonight."},
     {"I will not make that mistake twice.", "Next time, the line is mine.", "We will meet again."},
     "Neither of us finished. The track wins today.",
     {"Every line, every corner.", "As planned, to the metre.", "The track holds no secrets from me."},
     {"You did not finish. Learn the track first.", "The line was there. You left it.",
      "You drove well, but not on the line.", "Close. Watch me through the split next time."},
     {"Study the corners.", "I will show you the line some day.", "Come back when you know the way."},
     "1213141", "1234143"},
    // 6: Rook, quick and sure of it.
    {{"Huh. Beginner's luck.", "Enjoy it while it lasts.", "Fine. You won this one."},
     {"My engine was cold.", "I let you win. Obviously.", "The sun was in my eyes.",
      "Someone moved the finish line."},
     {"It will not happen again.", "Rematch. Now.", "Do not get used to it."},
     "Nobody finished. Then nobody saw that.",
     {"As expected.", "Too easy.", "Was that your best?"},
     {"Did you even start?", "You did not finish? Of course not.",
      "Slow. Very slow.", "You finished. Eventually."},
     {"Try the slow lane.", "Buy a faster car.", "Better luck next time. You will need it."},
     "1312131", "1243124"},
};

// All comment texts go through this one conversion, so every text entry in this file is encoded
// the same way.
std::vector<uint8_t> text_bytes(const char* text) { return text_entry(text); }

}  // namespace

// The ids here are four letters with a leading 'e'. This is the same leading letter that
// opponent_comment_entries adds to its comment ids.
std::vector<resource_entry_spec> results_misc_entries()
{
    // The dialog "inh" has one field, on a line of its own under a line wide
    // enough for the 16 characters of a name.
    const std::pair<const char*, const char*> texts[] = {
        {"eelt", "Your time: "},
        {"econ", " (driven on)"},
        {"ednf", "did not finish"},
        {"eppt", "Penalty: "},
        {"eolt", "Opponent: "},
        {"eowt", "Winner, the opponent: "},
        {"eavs", "Average speed: "},
        {"emph", " mph"},
        {"eimp", "Impact speed: "},
        {"etop", "Top speed: "},
        {"ejum", "Jumps: "},
        {"ehna", "No best times for this race"},
        {"einh", "A new best time! Type your name:]@]"},
        {"ebct", "Continue"},
        {"ebev", "Comment"},
        {"ebhi", "Best times"},
        {"ebrp", "Replay"},
        {"ebra", "Race again"},
        {"ebdr", "Drive"},
        {"ebmm", "Main menu"},
    };
    std::vector<resource_entry_spec> entries;
    // Entries come out in the order of the table above. The text is stored exactly as written,
    // including any leading or trailing spaces, such as " mph", that the screen joins to its
    // values.
    for (const auto& [id, text] : texts) entries.push_back({id, text_bytes(text)});
    return entries;
}

std::vector<resource_entry_spec> opponent_comment_entries(int number)
{
    // The record is chosen from the opponent number. For example, number 3 gives index 2, the
    // third record.
    const opponent_comments& c = comments[(number - 1) % 6];
    std::vector<resource_entry_spec> entries;
    // Every comment id gets a leading 'e'. For example, "d1" plus 'a' becomes "ed1a".
    const auto add = [&entries](const std::string& id, const char* text) { entries.push_back({"e" + id, text_bytes(text)}); };
    // The letters run from 'a' upward, one per array element. So the d1 group makes ed1a to ed1c,
    // and the d2 group makes ed2a to ed2d.
    for (int i = 0; i < 3; ++i) add(std::string("d1") + static_cast<char>('a' + i), c.d1[static_cast<size_t>(i)]);
    for (int i = 0; i < 4; ++i) add(std::string("d2") + static_cast<char>('a' + i), c.d2[static_cast<size_t>(i)]);
    for (int i = 0; i < 3; ++i) add(std::string("d3") + static_cast<char>('a' + i), c.d3[static_cast<size_t>(i)]);
    add("d4a", c.d4);
    for (int i = 0; i < 3; ++i) add(std::string("v1") + static_cast<char>('a' + i), c.v1[static_cast<size_t>(i)]);
    for (int i = 0; i < 4; ++i) add(std::string("v2") + static_cast<char>('a' + i), c.v2[static_cast<size_t>(i)]);
    for (int i = 0; i < 3; ++i) add(std::string("v3") + static_cast<char>('a' + i), c.v3[static_cast<size_t>(i)]);
    // The two frame lists get ids with no 'e' prefix. They are built by opponent_frame_list, so
    // they pick the same record as the texts above.
    entries.push_back({"lose", opponent_frame_list(number, false)});
    entries.push_back({"winn", opponent_frame_list(number, true)});
    return entries;
}

std::vector<uint8_t> opponent_frame_list(int number, bool win)
{
    // The same record is picked as in opponent_comment_entries. For example, opponent 1 with win
    // set yields the text of "12341234".
    const opponent_comments& c = comments[(number - 1) % 6];
    return text_entry(win ? c.win_frames : c.lose_frames);
}
