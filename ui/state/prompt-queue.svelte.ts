// Questions to the user, shown strictly one at a time in call order: yes-or-no questions
// (`prompt`), and questions with several answers where closing the dialog is an answer of
// its own (`ask`).

export type PromptKind = 'warning' | 'danger' | 'info';

export interface PromptOptions {
  title: string;
  message: string;
  okLabel?: string;
  cancelLabel?: string;
  kind?: PromptKind | string;
}

/** One button of a question. */
export interface PromptChoice<Id extends string = string> {
  id: Id;
  label: string;
  /** Drawn in the danger colour: the answer throws something away. */
  danger?: boolean;
}

export interface AskOptions<Id extends string> {
  title: string;
  message: string;
  kind?: PromptKind | string;
  /** The buttons from left to right; the last is the default (focused, picked by Enter). */
  choices: readonly PromptChoice<Id>[];
}

export interface PromptRequest {
  title: string;
  message: string;
  kind: string;
  /** The buttons from left to right; the last is the default. */
  choices: readonly PromptChoice[];
  /** Answers with the id of a choice, or null when the dialog is closed without one. */
  answer(choice: string | null): void;
  /** True picks the default choice; false closes the dialog without one. */
  resolve(yes: boolean): void;
  /** The labels of a yes-or-no question; absent on other questions. */
  okLabel?: string;
  cancelLabel?: string;
}

/** What the stores need of the queue; lets a test answer prompts without a dialog. */
export interface Prompter {
  /** A yes-or-no question: true for the confirm button, false for any other way out. */
  prompt(options: PromptOptions): Promise<boolean>;
  /** A question with several answers: the chosen id, or null when the dialog was closed. */
  ask<Id extends string>(options: AskOptions<Id>): Promise<Id | null>;
}

const OK = 'ok';
const CANCEL = 'cancel';

export class PromptQueue implements Prompter {
  current = $state.raw<PromptRequest | null>(null);
  /** Completes when the last request queued so far has been answered. */
  chain: Promise<void> = Promise.resolve();

  async prompt(options: PromptOptions): Promise<boolean> {
    const okLabel = options.okLabel ?? 'OK';
    const cancelLabel = options.cancelLabel ?? 'Cancel';
    const choice = await this.#queue(
      {
        title: options.title,
        message: options.message,
        kind: options.kind,
        choices: [
          { id: CANCEL, label: cancelLabel },
          { id: OK, label: okLabel },
        ],
      },
      { okLabel, cancelLabel },
    );
    return choice === OK;
  }

  ask<Id extends string>(options: AskOptions<Id>): Promise<Id | null> {
    return this.#queue(options, {}) as Promise<Id | null>;
  }

  #queue(
    options: AskOptions<string>,
    labels: Pick<PromptRequest, 'okLabel' | 'cancelLabel'>,
  ): Promise<string | null> {
    const fallback = options.choices[options.choices.length - 1]?.id ?? null;
    return new Promise<string | null>((answerCaller) => {
      this.chain = this.chain.then(
        () =>
          new Promise<void>((stepDone) => {
            let answered = false;
            const answer = (choice: string | null) => {
              // A second click on a dialog that is already going must not answer twice.
              if (answered) return;
              answered = true;
              if (this.current === request) this.current = null;
              answerCaller(choice);
              stepDone();
            };
            const request: PromptRequest = {
              title: options.title,
              message: options.message,
              kind: options.kind ?? 'warning',
              choices: options.choices,
              answer,
              resolve: (yes) => answer(yes ? fallback : null),
              ...labels,
            };
            this.current = request;
          }),
      );
    });
  }
}
