#include "app/game/resource_error_alert.h"

#include "platform/system/localized_strings.h"
#include "util/text/jn_string.h"

namespace {

// Indexed by language id 0 to 20; null takes the English text. Stored as UTF-8, the text encoding of
// the whole program, so the alert shows them as written.
const char* const kTexts[21] = {
    nullptr,
    nullptr,
    nullptr,
    "Données du jeu introuvables. Il s'agit peut-être d'un problème d'installation ou de système d'exploitation.",
    "Es können keine Spieldateien gefunden werden. Dies ist wahrscheinlich ein des System- oder "
    "Installationsproblem.",
    "Impossibile trovare i dati del gioco. Probabilmente si tratta di un problema di installazione o del "
    "sistema operativo.",
    "No se encuentran los datos del juego. Puede deberse a un problema de la instalación o del sistema "
    "operativo",
    "Geen spelgegevens gevonden. Dit probleem houdt waarschijnlijk verband met de installatie of met het "
    "besturingssysteem.",
    "Kan ikke finde spil-data. Dette er formentlig et problem med installationen eller operativ systemet.",
    "Kan inte hitta speldata. Felet orsakades antagligen av ett installationsproblem eller ett problem med "
    "operativsystemet.",
    "Kan ikke finne spilldata. Dette er sannsynligvis et problem med installasjonen eller operativsystemet.",
    "Pelitiedostoja ei löydy. Kyseessä on todennäköisesti joko asennusongelma tai käyttöjärjestelmän "
    "toimintaan liittyvä ongelma.",
    nullptr,
    nullptr,
    "Não foi possível encontrar os dados do jogo. Provavelmente ocorreu um erro durante a instalação, ou com "
    "seu sistema operacional.",
    "ゲームデータを発見できません。インストールもしくはＯＳに問題が発生したようです。",
    "Nie można odnaleźć zainstalowanej gry. Powodem może być niepoprawna instalacja gry bądź błąd systemu "
    "operacyjnego.",
    "无法找到游戏档案夹，似乎发生安装问题或作业系统的问题。",
    "找不到遊戲檔案夾，似乎發生安裝問題或作業系統的問題。",
    "ไม่พบข้อมูลเกม ปัญหาอาจเกิดจากการติดตั้งไม่ถูกต้อง หรือระบบปฏิบัติการมีปัญหา",
    "게임 데이터를 찾을 수 없습니다. 설치가 잘못되었거나 OS와 관련된 문제가 있습니다.",
};

constexpr const char* kEnglish =
    "Unable to find game data. This is likely an installation problem or operating system problem.";

} // namespace

void VX9OSMessageBoxAlert(const cIKWString& message, const cIKWString&) {
    MacTools::MessageBoxA(message.ToChar(), false);
}

const char* VX9ResourceErrorText(uint32 languageId) {
    if (languageId < 21 && kTexts[languageId])
        return kTexts[languageId];
    return kEnglish;
}

void VX9DisplayResourceError(uint32 languageId) {
    VX9OSMessageBoxAlert(cJNString(VX9ResourceErrorText(languageId)), cJNString("Veldrane 4"));
}
