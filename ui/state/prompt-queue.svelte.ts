// Yes-or-no questions to the user, shown strictly one at a time in call order.

export type PromptKind = 'warning' | 'danger' | 'info';

export interface PromptOptions {
  title: string;
  message: string;
  okLabel?: string;
  cancelLabel?: string;
  kind?: PromptKind | string;
}

export interface PromptRequest {
  title: string;
  message: string;
  okLabel: string;
  cancelLabel: string;
  kind: string;
  /** Answers the request: true for the confirm button, false for any other way out. */
  resolve(answer: boolean): void;
}

/** What the stores need of the queue; lets a test answer prompts without a dialog. */
export interface Prompter {
  prompt(options: PromptOptions): Promise<boolean>;
}

export class PromptQueue implements Prompter {
  current = $state.raw<PromptRequest | null>(null);
  /** Completes when the last request queued so far has been answered. */
  chain: Promise<void> = Promise.resolve();

  prompt(options: PromptOptions): Promise<boolean> {
    return new Promise<boolean>((answerCaller) => {
      this.chain = this.chain.then(
        () =>
          new Promise<void>((stepDone) => {
            let answered = false;
            const request: PromptRequest = {
              title: options.title,
              message: options.message,
              okLabel: options.okLabel ?? 'OK',
              cancelLabel: options.cancelLabel ?? 'Cancel',
              kind: options.kind ?? 'warning',
              resolve: (answer: boolean) => {
                // A second click on a dialog that is already going must not answer twice.
                if (answered) return;
                answered = true;
                if (this.current === request) this.current = null;
                answerCaller(answer);
                stepDone();
              },
            };
            this.current = request;
          }),
      );
    });
  }
}
