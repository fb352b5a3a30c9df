/*
 * Picks a piece of advice from the three rhythm states and writes its two lines. select_advice
 * folds the states into one decimal code and looks it up, first with its sign among the days
 * without caution, then by magnitude among the days with one. show_advice turns the resulting
 * number into two entries of the line table.
 */
#include "diagnosis/advice.h"

#include <array>
#include <string_view>

#include "console/console_output.h"
#include "console/fatal_error.h"
#include "model/rhythm.h"

namespace {

struct CodeAdvice {
  std::int32_t code;
  std::int32_t advice;
};

// Days without a caution day: one advice for each mix of phases.
constexpr std::array<CodeAdvice, 8> PHASE_ADVICE{{
    {111, 1},
    {109, 2},
    {89, 3},
    {-111, 4},
    {-91, 5},
    {-89, 6},
    {-109, 7},
    {91, 8},
}};

// Days with a caution day, by the absolute code; any other code (all three
// at caution) gives advice 15.
constexpr std::array<CodeAdvice, 9> CAUTION_ADVICE{{
    {11, 9},
    {9, 9},
    {99, 10},
    {101, 10},
    {90, 11},
    {110, 11},
    {1, 12},
    {10, 13},
    {100, 14},
}};
constexpr std::int32_t ALL_CAUTION_ADVICE = 15;

// Advice p takes lines 2p - 1 and 2p.
constexpr std::array<std::string_view, 30> ADVICE_LINES{
    "心身ともに絶好調で、能力を最高に発揮できる時期。難しい課題",
    "や記録にも果敢に挑戦し達成するチャンス。",
    "体調よく根気が続き、勘も冴える時期。激しい肉体労働や運動、",
    "対外活動などにも適するが頭脳の酷使は避けたい。",
    "肉体的には好調だが、忍耐力や集中力はやや低調な時期。トレー",
    "ニングなどに適するが、体力の過信は禁物。",
    "心身ともに安定してはいるが、無理はしないほうがよい時期。節",
    "度ある生活、落ち着いた仕事の中でエネルギーを蓄積しよう。",
    "気分的にはスッキリして､勘やアイデアを働かせるにはよい時期｡",
    "肉体的･知性的には低迷しているので､過労や睡眠不足は避ける｡",
    "頭脳労働や創造的な仕事の能率が高まる時期。創作、企画や新し",
    "いテーマ、課題などに取り組むのに好適。",
    "頭の回転は好調で、読書や企画、重要条件の決断などに適する。",
    "過労や刺激は避け、適切な休養が必要。",
    "体調も頭の回転もよいが、やや気力や集中力に欠ける時期。神経",
    "の強い刺激は避け、誤解・失言・人との争いに注意。",
    "発病・発熱・病状の急変等、体調の変化をきたしやすい不安定な",
    "状態。健康管理・節制につとめ、過労・睡眠不足に注意。",
    "感情が乱れやすく、気分・注意力が不安定な状態。イライラによ",
    "る事故に気をつけ、誤解や失言・人との争いに注意したい。",
    "判断・記憶・思考力が不安定な状態で判断ミスを起こしやすい。",
    "特に車は安全運転を心がけ、すべてに自信過剰は禁物。",
    "体調と感情が乱れやすい状態。特に身体を使う仕事や危険作業は",
    "注意し、身体の酷使を避け無理をしないこと。",
    "体調と思考力が不安定な時期。経営者や単独作業をする人は特に",
    "注意。単純ミスを避けるため、基本ルールを忠実に守ること。",
    "感情と思考力が不安定な状態で、良識と自制心が大切。特に経営",
    "者や管理者は言動に気をつけ、判断ミスにも注意。",
    "３年に１度あるかないかの要注意日。体調・感情・知力ともに不",
    "安定な状態なので、自己管理を心掛け、事故やミスに充分注意。",
};

}  // namespace

// Plus counts as 1, minus as -1 and caution as 0, so each mix has its own code: plus, minus, plus
// gives 100 - 10 + 1 = 91, advice 8.
std::int32_t select_advice() {
  const std::int32_t advice_code =
      100 * rhythm_states[0] + 10 * rhythm_states[1] + rhythm_states[2];
  for (const CodeAdvice& entry : PHASE_ADVICE) {
    if (entry.code == advice_code) return entry.advice;
  }
  // The sign can go only after the first table, where 111 and -111 differ. With a caution day,
  // opposite phases share their advice: minus, caution, plus gives -99, then 99, advice 10.
  const std::int32_t magnitude = advice_code < 0 ? -advice_code : advice_code;
  for (const CodeAdvice& entry : CAUTION_ADVICE) {
    if (entry.code == magnitude) return entry.advice;
  }
  return ALL_CAUTION_ADVICE;
}

// Advice 5 uses entries 9 and 10, counted from 1. Doubling in 64 bits cannot overflow, so a number
// outside 1 to 15 reaches the bounds check with its true index.
void show_advice(std::int32_t p) {
  locate(19, 6);
  print_text(checked_entry(ADVICE_LINES, 2 * static_cast<std::int64_t>(p) - 1, 1));
  locate(21, 6);
  print_text(checked_entry(ADVICE_LINES, 2 * static_cast<std::int64_t>(p), 1));
  locate(23, 79);
}
