import { Button, Card, Center, Stack, Text, Title } from '@mantine/core';
import { Component, type ErrorInfo, type ReactNode } from 'react';

export interface ErrorBoundaryProps {
  title?: string;
  reloadLabel?: string;
  children: ReactNode;
}

interface ErrorBoundaryState {
  error: unknown;
}

const DEFAULT_TITLE = 'An error occurred';
const DEFAULT_RELOAD_LABEL = 'Reload';

function describe(error: unknown): string {
  if (error instanceof Error) return error.message || error.name;
  return String(error);
}

/**
 * Catches render errors anywhere below it, including a lazily loaded page whose code could not
 * be fetched. The only recovery is reloading the document, which starts afresh from storage.
 */
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): ErrorBoundaryState {
    // A thrown null or undefined must still count as a failure.
    return { error: error ?? new Error(DEFAULT_TITLE) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(error, info.componentStack);
  }

  private reload = (): void => {
    this.setState({ error: null });
    window.location.reload();
  };

  render(): ReactNode {
    const { error } = this.state;
    if (error === null) return this.props.children;
    return (
      <Center mih="100vh" p="md">
        <Card withBorder padding="lg" w="100%" maw={480} data-testid="error-boundary">
          <Stack gap={16}>
            <Title order={4}>{this.props.title || DEFAULT_TITLE}</Title>
            <Text size="sm" c="dimmed" style={{ wordBreak: 'break-all' }}>
              {describe(error)}
            </Text>
            <Button onClick={this.reload}>{this.props.reloadLabel || DEFAULT_RELOAD_LABEL}</Button>
          </Stack>
        </Card>
      </Center>
    );
  }
}
