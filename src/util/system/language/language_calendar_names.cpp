#include "util/system/language/language_calendar_names.h"

namespace {

using tDays = const char* const[7];
using tMonths = const char* const[12];

// Full day names.
constexpr tDays kDaysEnglish = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr tDays kDaysFrench = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"};
constexpr tDays kDaysGerman = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                               "Freitag", "Samstag",  "Sonntag"};
constexpr tDays kDaysItalian = {"Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato", "Domenica"};
constexpr tDays kDaysSpanish = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
constexpr tDays kDaysDutch = {"Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrijdag", "Zaterdag", "Zondag"};
constexpr tDays kDaysDanish = {"Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "Lørdag", "Søndag"};
constexpr tDays kDaysFinnish = {"Maanantai", "Tiistai",  "Keskiviikko", "Torstai",
                                "Perjantai", "Lauantai", "Sunnuntai"};
constexpr tDays kDaysPortuguese = {"Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira",
                                   "Sexta-feira",   "Sábado",      "Domingo"};
constexpr tDays kDaysJapanese = {"月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日", "日曜日"};
constexpr tDays kDaysChinese = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
constexpr tDays kDaysKorean = {"월요일", "화요일", "수요일", "목요일", "금요일", "토요일", "일요일"};

// Abbreviated day names.
constexpr tDays kAbbrDaysEnglish = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
constexpr tDays kAbbrDaysFrench = {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"};
constexpr tDays kAbbrDaysGerman = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
constexpr tDays kAbbrDaysItalian = {"Lun", "Mar", "Mer", "Gio", "Ven", "Sab", "Dom"};
constexpr tDays kAbbrDaysSpanish = {"L", "M", "X", "J", "V", "S", "D"};
constexpr tDays kAbbrDaysDutch = {"Ma", "Di", "Wo", "Do", "Vr", "Za", "Zo"};
constexpr tDays kAbbrDaysSwedish = {"Mån", "Tis", "Ons", "Tor", "Fre", "Lör", "Sön"};
constexpr tDays kAbbrDaysFinnish = {"ma", "ti", "ke", "to", "pe", "la", "su"};
constexpr tDays kAbbrDaysRussian = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
constexpr tDays kAbbrDaysPortuguese = {"Seg", "Ter", "Qua", "Qui", "Sex", "Sab", "Dom"};
constexpr tDays kAbbrDaysPolish = {"Pn", "Wt", "Śr", "Cz", "Pt", "So", "N"};
constexpr tDays kAbbrDaysThai = {"จ", "อ", "พ", "พฤ", "ศ", "ส", "อา"};

// Full month names.
constexpr tMonths kMonthsEnglish = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
constexpr tMonths kMonthsFrench = {"janvier", "Février", "mars",      "avril",   "mai",      "juin",
                                   "juillet", "Août",    "septembre", "octobre", "novembre", "Décembre"};
constexpr tMonths kMonthsGerman = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                   "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
constexpr tMonths kMonthsItalian = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                    "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
constexpr tMonths kMonthsSpanish = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                    "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
constexpr tMonths kMonthsDutch = {"Januari", "Februari", "Maart",     "April",   "Mei",      "Juni",
                                  "Juli",    "Augustus", "September", "Oktober", "November", "December"};
constexpr tMonths kMonthsDanish = {"januar", "februar", "marts",     "april",   "maj",      "juni",
                                   "juli",   "august",  "september", "oktober", "november", "december"};
constexpr tMonths kMonthsSwedish = {"Januari", "Februari", "Mars",      "April",   "Maj",      "Juni",
                                    "Juli",    "Augusti",  "September", "Oktober", "November", "December"};
constexpr tMonths kMonthsFinnish = {"tammikuu", "helmikuu", "maaliskuu", "huhtikuu", "toukokuu",  "kesäkuu",
                                    "heinäkuu", "elokuu",   "syyskuu",   "lokakuu",  "marraskuu", "joulukuu"};
constexpr tMonths kMonthsPortuguese = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                       "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
constexpr tMonths kMonthsJapanese = {"1 月", "2 月", "3 月", "4 月",  "5 月",  "6 月",
                                     "7 月", "8 月", "9 月", "10 月", "11 月", "12 月"};
constexpr tMonths kMonthsPolish = {"Styczeń", "Luty",     "Marzec",   "Kwiecień",    "Maj",      "Czerwiec",
                                   "Lipiec",  "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};
constexpr tMonths kMonthsChinese = {"1月", "2月", "3月", "4月",  "5月",  "6月",
                                    "7月", "8月", "9月", "10月", "11月", "12月"};
constexpr tMonths kMonthsKorean = {"1월",  "이월", "3월", "4월",  "오월", "유월",
                                   "칠월", "팔월", "9월", "10월", "11월", "십이월"};

// Abbreviated month names.
constexpr tMonths kAbbrMonthsEnglish = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr tMonths kAbbrMonthsFrench = {"jan",  "Fév",  "mar",  "Avr", "mai", "juin",
                                       "juil", "Août", "sept", "oct", "nov", "Déc"};
constexpr tMonths kAbbrMonthsGerman = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                       "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
constexpr tMonths kAbbrMonthsItalian = {"Gen", "Feb", "Mar", "Apr", "Mag", "Giu",
                                        "Lug", "Ago", "Set", "Ott", "Nov", "Dic"};
constexpr tMonths kAbbrMonthsSpanish = {"En",  "Feb", "Mar", "Abr", "Mayo", "Jun",
                                        "Jul", "Ag",  "Sep", "Oct", "Nov",  "Dic"};
constexpr tMonths kAbbrMonthsDutch = {"Jan", "Feb", "Mrt", "Apr", "Mei", "Jun",
                                      "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
constexpr tMonths kAbbrMonthsSwedish = {"Jan", "Feb", "Mar", "Apr", "Maj", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
constexpr tMonths kAbbrMonthsPortuguese = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                           "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
constexpr tMonths kAbbrMonthsPolish = {"Sty", "Lut", "Mar", "Kwi", "Maj", "Cze",
                                       "Lip", "Sie", "Wrz", "Paź", "Lis", "Gru"};

const tDays* DayTable(uint32 language) {
    switch (language) {
    case 1:
    case 2:
    case 9:
    case 12:
    case 13:
    case 16:
    case 19:
        return &kDaysEnglish;
    case 3:
        return &kDaysFrench;
    case 4:
        return &kDaysGerman;
    case 5:
        return &kDaysItalian;
    case 6:
        return &kDaysSpanish;
    case 7:
        return &kDaysDutch;
    case 8:
    case 10:
        return &kDaysDanish;
    case 11:
        return &kDaysFinnish;
    case 14:
    case 35:
        return &kDaysPortuguese;
    case 15:
        return &kDaysJapanese;
    case 17:
    case 18:
        return &kDaysChinese;
    case 20:
        return &kDaysKorean;
    default:
        return nullptr;
    }
}

const tDays* AbbrDayTable(uint32 language) {
    switch (language) {
    case 1:
    case 2:
        return &kAbbrDaysEnglish;
    case 3:
        return &kAbbrDaysFrench;
    case 4:
        return &kAbbrDaysGerman;
    case 5:
        return &kAbbrDaysItalian;
    case 6:
        return &kAbbrDaysSpanish;
    case 7:
        return &kAbbrDaysDutch;
    case 9:
        return &kAbbrDaysSwedish;
    case 11:
        return &kAbbrDaysFinnish;
    case 13:
        return &kAbbrDaysRussian;
    case 14:
    case 35:
        return &kAbbrDaysPortuguese;
    case 15:
    case 17:
    case 18:
    case 20:
        return DayTable(language);
    case 16:
        return &kAbbrDaysPolish;
    case 19:
        return &kAbbrDaysThai;
    default:
        return nullptr;
    }
}

const tMonths* MonthTable(uint32 language) {
    switch (language) {
    case 1:
    case 2:
    case 12:
    case 13:
    case 19:
        return &kMonthsEnglish;
    case 3:
        return &kMonthsFrench;
    case 4:
        return &kMonthsGerman;
    case 5:
        return &kMonthsItalian;
    case 6:
        return &kMonthsSpanish;
    case 7:
        return &kMonthsDutch;
    case 8:
        return &kMonthsDanish;
    case 9:
        return &kMonthsSwedish;
    case 11:
        return &kMonthsFinnish;
    case 14:
    case 35:
        return &kMonthsPortuguese;
    case 15:
        return &kMonthsJapanese;
    case 16:
        return &kMonthsPolish;
    case 17:
    case 18:
        return &kMonthsChinese;
    case 20:
        return &kMonthsKorean;
    default:
        return nullptr;
    }
}

const tMonths* AbbrMonthTable(uint32 language) {
    switch (language) {
    case 1:
    case 2:
    case 8:
    case 11:
    case 12:
    case 13:
    case 19:
        return &kAbbrMonthsEnglish;
    case 3:
        return &kAbbrMonthsFrench;
    case 4:
        return &kAbbrMonthsGerman;
    case 5:
        return &kAbbrMonthsItalian;
    case 6:
        return &kAbbrMonthsSpanish;
    case 7:
        return &kAbbrMonthsDutch;
    case 9:
        return &kAbbrMonthsSwedish;
    case 14:
    case 35:
        return &kAbbrMonthsPortuguese;
    case 15:
    case 17:
    case 18:
    case 20:
        return MonthTable(language);
    case 16:
        return &kAbbrMonthsPolish;
    default:
        return nullptr;
    }
}

template <size_t N> const char* Pick(const char* const (*table)[N], uint32 index) {
    if (!table || index < 1 || index > N)
        return nullptr;
    return (*table)[index - 1];
}

} // namespace

const char* JNGetDayName(uint32 language, uint32 day) {
    return Pick(DayTable(language), day);
}

const char* JNGetAbbrDayName(uint32 language, uint32 day) {
    return Pick(AbbrDayTable(language), day);
}

const char* JNGetMonthName(uint32 language, uint32 month) {
    return Pick(MonthTable(language), month);
}

const char* JNGetAbbrMonthName(uint32 language, uint32 month) {
    return Pick(AbbrMonthTable(language), month);
}
