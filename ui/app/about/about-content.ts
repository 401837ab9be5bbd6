// The texts of the About dialog: the product overview, the DSL reference and its example.

/** A run of text, or a code mark. */
export type Inline = string | { code: string };

export interface DslCard {
  syntax: string;
  example: string;
  note: string;
}

export const HEADING = 'orvo — Architecture as Code';
export const TAGLINE =
  'Локальный Windows-инструмент для работы с C4-диаграммами как с кодом: live preview, git-aware, drilldown между файлами.';

export const PRINCIPLE_TITLE = 'Главный принцип';
export const PRINCIPLE =
  'Архитектура — это код, и к ней применимы все преимущества кода: версионирование, коллективная работа, code review, автоматизация, воспроизводимость, переживание форматов.';

export const UNIQUE_TITLE = 'Что делает orvo уникальным';

export const UNIQUE_ITEMS: Array<{ lead: string; parts: Inline[] }> = [
  {
    lead: 'Drilldown между файлами.',
    parts: [
      'Клик по элементу со стрелкой открывает связанный ',
      { code: '.c4' },
      ' файл — с auto-resolve пути и навигационной историей. В таком виде нет ни в одном аналоге.',
    ],
  },
  {
    lead: 'Git как first-class.',
    parts: ['Status badges в дереве, side-by-side diff, commit/pull/push прямо в окне.'],
  },
  {
    lead: 'Один файл — одна диаграмма.',
    parts: ["Чистые git diff'ы, branch-friendly, понятная history."],
  },
  {
    lead: 'Минимальный DSL.',
    parts: ['Сознательный выбор: меньше синтаксиса → ниже порог входа → проще ревью.'],
  },
  {
    lead: 'Portable.',
    parts: [
      { code: 'orvo.exe' },
      ' ~10MB, нет JVM, Node.js, npm-проекта, dev-сервера. Скачал — работает.',
    ],
  },
];

export const COMPARE_TITLE = 'Сравнение с альтернативами';
export const COMPARE_HEAD = ['Инструмент', 'Кратко'] as const;

export const COMPARE_ROWS: Array<[string, string]> = [
  ['Structurizr', 'Богаче DSL, но JVM, web-UI и monolithic workspace.dsl'],
  ['Likec4', 'Похожий подход, но требует Node.js и привязан к VS Code'],
  ['PlantUML + C4', 'Универсален, но JVM, медленный, C4 через макросы'],
  ['Mermaid', 'Идеален для inline в README, но не для системной работы'],
  ['draw.io', 'WYSIWYG, но XML-формат не reviewable, не code-first'],
];

export const DSL_INTRO: Inline[] = [
  'C4 DSL в orvo — line-based: одна конструкция на строку. Комментарии начинаются с ',
  { code: '#' },
  '. Все примеры ниже — рабочие фрагменты, можно вставлять в ',
  { code: '.c4' },
  '.',
];

export const DSL_SECTIONS: Array<{ title: string; cards: DslCard[] }> = [
  {
    title: 'Title and layout',
    cards: [
      {
        syntax: 'title <text>',
        example: 'title OLTP context',
        note: 'Заголовок диаграммы. Одна строка, без кавычек.',
      },
      {
        syntax: 'direction <LR | TB | RL | BT>',
        example: 'direction LR',
        note: 'Направление layout. По умолчанию TB (top-to-bottom).',
      },
      { syntax: 'scale <N>%', example: 'scale 75%', note: 'Масштаб рендера. По умолчанию 100%.' },
    ],
  },
  {
    title: 'Elements',
    cards: [
      {
        syntax: '<type> <id> "name" ["technology"] ["description"]',
        example: 'person user "End User" "" "Customer placing orders"',
        note: 'Типы: person, software_system, external_system, container, component, database, boundary.\nКавычки обязательны вокруг каждого текстового поля.',
      },
      {
        syntax: 'boundary <id> "name" {\n  ...elements...\n}',
        example:
          'boundary backend "Backend" {\n  container api "API" "Go"\n  database db "Postgres" "RDBMS"\n}',
        note: 'Группирующая рамка. Закрывается строкой с одной `}`.',
      },
    ],
  },
  {
    title: 'Relationships',
    cards: [
      {
        syntax: '<from> -> <to> "label" ["technology"] [async]',
        example: 'api -> db "reads/writes" "SQL"\napi -> queue "publishes" "Kafka" async',
        note: 'Стрелка между элементами. Ключевое слово `async` рисует пунктирную линию.',
      },
    ],
  },
  {
    title: 'Drilldown',
    cards: [
      {
        syntax: 'drilldown <element_id> -> <diagram_file>',
        example: 'drilldown api -> api.c4',
        note: 'Делает элемент кликабельным — клик в диаграмме открывает указанный `.c4` файл (путь резолвится относительно текущего файла).',
      },
    ],
  },
  {
    title: 'Comments',
    cards: [
      {
        syntax: '# any text until end of line',
        example: '# main flow\nuser -> api "calls"  # one-shot RPC',
        note: 'Комментарии начинаются с `#`. Внутри кавычек `#` — обычный символ.',
      },
    ],
  },
];

export const EXAMPLE_TITLE = 'Полный пример';

/** Every line of it parses without a diagnostic. */
export const FULL_EXAMPLE = `title OLTP system context
direction LR

person user "Customer" "" "Places orders via web"
software_system shop "Online Shop" "" "Customer-facing e-commerce app"

boundary backend "Backend" {
  container api "Order API" "Go"
  container worker "Worker" "Go"
  database db "Orders DB" "Postgres"
}

external_system payments "Payment Gateway" "Stripe"

user -> shop "browses, places orders"
shop -> api "calls" "HTTPS/JSON"
api -> db "reads/writes"
api -> worker "enqueues" "Kafka" async
worker -> payments "charges" "REST"

drilldown api -> api.c4
`;
